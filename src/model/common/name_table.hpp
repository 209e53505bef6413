#pragma once
// Process-wide, append-only table of identifier names. An identifier keeps a
// 32-bit entry id instead of its name text, so identifiers stay small and
// trivially copyable, and they stay readable after their model is gone.
// Appends take a lock; reads are lock-free (entries never move or change).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velquin {

struct NameEntry {
  std::string_view rel;
  std::string_view abs;
};

// Entry 0 holds two empty names. Entries are 16 bytes (a text pointer and two
// lengths); `name_table_get` unpacks one into views of its two names.
uint32_t name_table_add(std::string_view rel, std::string_view abs);
// An entry whose relative name is abs[rel_pos, rel_pos + rel_len): stored once.
uint32_t name_table_add_embedded(std::string_view abs, size_t rel_pos, size_t rel_len);
// A new entry with the relative name of `id` and a new absolute name (and the reverse).
uint32_t name_table_with_abs(uint32_t id, std::string_view abs);
uint32_t name_table_with_rel(uint32_t id, std::string_view rel);
NameEntry name_table_get(uint32_t id);

}  // namespace velquin
