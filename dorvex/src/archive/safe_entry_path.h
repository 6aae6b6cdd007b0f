// The path components an entry's stored name is written under, below the extraction's destination. Only "/"
// separates components; empty and "." components are dropped, so a leading "/" cannot make the name absolute;
// a ".." component or a NUL refuses the name with its reason. Every other character, a backslash, a colon or
// a trailing full stop included, is part of a Linux name. Escaped bytes (util/name_escape.h) become the bytes
// they stand for, which are never "/" or NUL.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dorvex {

struct SafeEntryPath {
  std::vector<std::string> components;  // at least one when refusal is empty; the name's own bytes
  std::string refusal;                  // "path traversal ('..')", "invalid file name '<c>'", "empty name"

  bool safe() const { return refusal.empty(); }
};

SafeEntryPath safe_entry_path(std::string_view name);

// The name an entry is shown and asked for by: its components without the empty and "." ones, joined by "/",
// as stored (escapes kept). "./a", "a//b/" and "/abs/w" give "a", "a/b" and "abs/w".
std::string entry_path_name(std::string_view name);

}  // namespace dorvex
