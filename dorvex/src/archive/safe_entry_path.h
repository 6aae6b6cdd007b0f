// The path components an entry's stored name may be written under: backslashes count as "/", empty and "."
// components are dropped, and a name with "..", control characters, < > : " | ? *, a trailing space or full
// stop, or a reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9) is refused with its reason.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dorvex {

struct SafeEntryPath {
  std::vector<std::string> components;  // at least one when refusal is empty
  std::string refusal;                  // "path traversal ('..')", "invalid file name '<c>'", "empty name"

  bool safe() const { return refusal.empty(); }
};

SafeEntryPath safe_entry_path(std::string_view name);

}  // namespace dorvex
