#include "model/common/name_table.hpp"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "common/abort.hpp"

namespace velquin {
namespace {

constexpr uint32_t kChunkBits = 14;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
constexpr uint32_t kMaxChunks = 1u << (32 - kChunkBits);
constexpr size_t kTextBlock = 1u << 20;

struct Table {
  std::mutex lock;
  std::atomic<NameEntry*> chunks[kMaxChunks] = {};
  uint32_t count = 0;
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

  uint32_t append(NameEntry e) {
    uint32_t id = count;
    uint32_t c = id >> kChunkBits;
    if (c >= kMaxChunks) abort_model("name table is full");
    NameEntry* chunk = chunks[c].load(std::memory_order_relaxed);
    if (chunk == nullptr) {
      chunk = new NameEntry[kChunkSize];
      chunks[c].store(chunk, std::memory_order_release);
    }
    chunk[id & (kChunkSize - 1)] = e;
    ++count;
    return id;
  }

  Table() { append(NameEntry{}); }
};

Table& table() {
  static Table* t = new Table();  // leaked on purpose: identifiers may outlive static destruction
  return *t;
}

}  // namespace

uint32_t name_table_add(std::string_view rel, std::string_view abs) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  NameEntry e{t.store_text(rel), t.store_text(abs)};
  return t.append(e);
}

uint32_t name_table_with_abs(uint32_t id, std::string_view abs) {
  Table& t = table();
  std::string_view rel = name_table_get(id).rel;
  std::lock_guard<std::mutex> g(t.lock);
  return t.append(NameEntry{rel, t.store_text(abs)});
}

uint32_t name_table_with_rel(uint32_t id, std::string_view rel) {
  Table& t = table();
  std::string_view abs = name_table_get(id).abs;
  std::lock_guard<std::mutex> g(t.lock);
  return t.append(NameEntry{t.store_text(rel), abs});
}

const NameEntry& name_table_get(uint32_t id) {
  Table& t = table();
  NameEntry* chunk = t.chunks[id >> kChunkBits].load(std::memory_order_acquire);
  return chunk[id & (kChunkSize - 1)];
}

}  // namespace velquin
