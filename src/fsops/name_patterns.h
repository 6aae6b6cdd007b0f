// The name patterns of a search, as the user types them: several patterns separated by blanks, commas,
// semicolons or other white space; "*" matches any run of characters, "?" exactly one; letter case is
// ignored through full Unicode lower-casing. Immutable after construction; thread-safe to share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Whether `name` matches `pattern` as a whole. Both are lower-cased characters.
bool wildcard_match(std::u32string_view pattern, std::u32string_view name);

class NamePatterns {
 public:
  // No pattern at all (empty text, or separators only) means "*".
  explicit NamePatterns(std::string_view typed);
  // Whether a listed name (UTF-8, bad sequences read as U+FFFD) matches at least one pattern.
  bool matches(std::string_view name) const;
  const std::vector<std::u32string>& patterns() const { return patterns_; }

 private:
  std::vector<std::u32string> patterns_;
};

}  // namespace qv
