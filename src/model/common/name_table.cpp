#include "model/common/name_table.hpp"

#include <cstring>
#include <memory>
#include <mutex>

#include "common/append_table.hpp"

namespace velquin {
namespace {

constexpr size_t kTextBlock = 1u << 20;

struct Table {
  std::mutex lock;
  AppendTable<NameEntry, 14> entries;
  char* text = nullptr;
  size_t text_left = 0;

  std::string_view store_text(std::string_view s) {
    if (s.empty()) return {};
    if (s.size() > text_left) {
      size_t n = s.size() > kTextBlock ? s.size() : kTextBlock;
      text = new char[n];  // never freed: names live as long as the process
      text_left = n;
    }
    std::memcpy(text, s.data(), s.size());
    std::string_view out(text, s.size());
    text += s.size();
    text_left -= s.size();
    return out;
  }

  Table() { entries.append(NameEntry{}); }
};

// Identifiers keep an entry id in 31 bits.
uint32_t checked(uint32_t id) {
  if (id >= (1u << 31)) abort_model("name table is full");
  return id;
}

Table& table() {
  static Table* t = new Table();  // leaked on purpose: identifiers may outlive static destruction
  return *t;
}

}  // namespace

uint32_t name_table_add(std::string_view rel, std::string_view abs) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  NameEntry e{t.store_text(rel), t.store_text(abs)};
  return checked(t.entries.append(e));
}

uint32_t name_table_add_embedded(std::string_view abs, size_t rel_pos, size_t rel_len) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  std::string_view stored = t.store_text(abs);
  return checked(t.entries.append(NameEntry{stored.substr(rel_pos, rel_len), stored}));
}

uint32_t name_table_with_abs(uint32_t id, std::string_view abs) {
  Table& t = table();
  std::string_view rel = name_table_get(id).rel;
  std::lock_guard<std::mutex> g(t.lock);
  return checked(t.entries.append(NameEntry{rel, t.store_text(abs)}));
}

uint32_t name_table_with_rel(uint32_t id, std::string_view rel) {
  Table& t = table();
  std::string_view abs = name_table_get(id).abs;
  std::lock_guard<std::mutex> g(t.lock);
  return checked(t.entries.append(NameEntry{t.store_text(rel), abs}));
}

const NameEntry& name_table_get(uint32_t id) {
  return table().entries.get(id);
}

}  // namespace velquin
