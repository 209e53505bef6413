#include "model/common/name_table.hpp"

#include <cstring>
#include <memory>
#include <mutex>

#include "common/append_table.hpp"

namespace velquin {
namespace {

constexpr size_t kTextBlock = 1u << 20;

// The absolute name is text[0, abs_len). The relative name is either stored
// right after it (rel = its length, below 2^31) or lies inside it (bit 31 set,
// bits 16-30 its offset, bits 0-15 its length: relative names embedded in an
// absolute name are at most MAX_NAME_LEN bytes, and so is the prefix before them).
struct Entry {
  const char* text = nullptr;
  uint32_t abs_len = 0;
  uint32_t rel = 0;
};
static_assert(sizeof(Entry) == 16);

constexpr uint32_t kEmbedded = 1u << 31;

uint32_t checked_len(size_t n) {
  if (n >= kEmbedded) abort_model("name table: name of 2 GiB or more");
  return static_cast<uint32_t>(n);
}

// Identifiers keep an entry id in 31 bits.
uint32_t checked(uint32_t id) {
  if (id >= (1u << 31)) abort_model("name table is full");
  return id;
}

struct Table {
  std::mutex lock;
  AppendTable<Entry, 14> entries;
  char* text = nullptr;
  size_t text_left = 0;

  // Stores a then b contiguously; returns the start.
  const char* store_text(std::string_view a, std::string_view b) {
    const size_t size = a.size() + b.size();
    if (size == 0) return nullptr;
    if (size > text_left) {
      size_t n = size > kTextBlock ? size : kTextBlock;
      text = new char[n];  // never freed: names live as long as the process
      text_left = n;
    }
    char* out = text;
    // An empty view may have no data pointer, which memcpy must not get.
    if (!a.empty()) std::memcpy(out, a.data(), a.size());
    if (!b.empty()) std::memcpy(out + a.size(), b.data(), b.size());
    text += size;
    text_left -= size;
    return out;
  }

  // An entry with both names stored (the caller holds the lock).
  uint32_t append_pair(std::string_view rel, std::string_view abs) {
    const uint32_t abs_len = checked_len(abs.size());
    const uint32_t rel_len = checked_len(rel.size());
    return checked(entries.append(Entry{store_text(abs, rel), abs_len, rel_len}));
  }

  Table() { entries.append(Entry{}); }
};

Table& table() {
  static Table* t = new Table();  // leaked on purpose: identifiers may outlive static destruction
  return *t;
}

}  // namespace

uint32_t name_table_add(std::string_view rel, std::string_view abs) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  return t.append_pair(rel, abs);
}

uint32_t name_table_add_embedded(std::string_view abs, size_t rel_pos, size_t rel_len) {
  Table& t = table();
  if (rel_pos >= (1u << 15) || rel_len >= (1u << 16)) return name_table_add(abs.substr(rel_pos, rel_len), abs);
  std::lock_guard<std::mutex> g(t.lock);
  const uint32_t rel = kEmbedded | static_cast<uint32_t>(rel_pos << 16) | static_cast<uint32_t>(rel_len);
  return checked(t.entries.append(Entry{t.store_text(abs, {}), checked_len(abs.size()), rel}));
}

uint32_t name_table_with_abs(uint32_t id, std::string_view abs) { return name_table_add(name_table_get(id).rel, abs); }

uint32_t name_table_with_rel(uint32_t id, std::string_view rel) { return name_table_add(rel, name_table_get(id).abs); }

NameEntry name_table_get(uint32_t id) {
  const Entry& e = table().entries.get(id);
  const std::string_view abs(e.text, e.abs_len);
  if (e.rel & kEmbedded) return NameEntry{abs.substr((e.rel >> 16) & 0x7FFF, e.rel & 0xFFFF), abs};
  return NameEntry{std::string_view(e.text + e.abs_len, e.rel), abs};
}

}  // namespace velquin
