/*
 * Matches listed names against the typed patterns. The constructor splits the text at separators
 * and lower-cases each piece; matches lower-cases the name the same way and tries each pattern
 * with wildcard_match.
 */
#include "fsops/name_patterns.h"

#include <algorithm>

#include "fsops/unicode_text.h"

namespace qv {
namespace {

bool is_pattern_separator(char32_t c) { return c == U',' || c == U';' || is_unicode_white_space(c); }

}  // namespace

bool wildcard_match(std::u32string_view pattern, std::u32string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::u32string_view::npos;  // the pattern position after the last "*" seen
  std::size_t star_name = 0;                      // the name position that "*" was last tried at
  // Backtracks only to the last "*": on a mismatch that star takes one more character. "*.txt"
  // against "a.txt" fails at "a", retries from the second character, then matches.
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == U'*') {
      star = ++p;
      star_name = n;
    } else if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (star != std::u32string_view::npos) {
      p = star;
      n = ++star_name;
    } else {
      return false;
    }
  }
  // What is left of the pattern must be stars alone, each matching an empty run.
  return std::all_of(pattern.begin() + static_cast<std::ptrdiff_t>(p), pattern.end(), [](char32_t c) { return c == U'*'; });
}

NamePatterns::NamePatterns(std::string_view typed) {
  const std::u32string chars = utf8_chars(typed);
  std::size_t start = 0;
  // Running i up to the size itself closes the last piece; a run of separators yields no empty
  // pattern, since i equals start.
  for (std::size_t i = 0; i <= chars.size(); ++i) {
    if (i < chars.size() && !is_pattern_separator(chars[i])) continue;
    if (i > start) patterns_.push_back(lower_case_chars(std::u32string_view(chars).substr(start, i - start)));
    start = i + 1;
  }
  if (patterns_.empty()) patterns_.push_back(U"*");
}

bool NamePatterns::matches(std::string_view name) const {
  const std::u32string lowered = lower_case_chars(name);
  return std::any_of(patterns_.begin(), patterns_.end(),
                     [&](const std::u32string& pattern) { return wildcard_match(pattern, lowered); });
}

}  // namespace qv
