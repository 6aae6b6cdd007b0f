// Wildcard patterns in the common shell syntax: "?" one character, "*" any run, "**" as a whole path component
// any run of components, "[set]" / "[!set]" one character of (or not of) a set or range; metacharacters inside
// brackets stand for themselves. A pattern with an unclosed bracket, "***" or "**" inside a component is malformed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvex {

class WildcardPattern {
 public:
  // Nothing when the pattern is malformed.
  static std::optional<WildcardPattern> compile(std::string_view pattern);

  // Whole-name match; wildcards match "/" too and a leading "." needs no literal match.
  bool matches(std::string_view name, bool fold_ascii_case) const;

  struct CharSpec {
    char32_t first;
    char32_t last;  // equal to first for a single character
  };
  struct Token {
    enum class Kind { literal, any_char, any_run, any_components, within, except } kind;
    char32_t literal = 0;
    std::vector<CharSpec> set;
  };

 private:
  std::vector<Token> tokens_;
};

// Entry names against user patterns: ASCII case folded; a malformed pattern matches only itself byte for byte.
bool wildcard_matches(std::string_view pattern, std::string_view name);

// Entry-name selection of extraction and exclusion: the whole name, else (for a pattern without "/") its last
// component, else everything inside the folder the pattern names. Backslashes count as "/"; an empty pattern
// matches everything.
bool name_matches_pattern(std::string_view pattern, std::string_view name);

// Equal after folding ASCII A-Z to a-z; the strings must have the same length to be equal.
bool names_equal_ignore_case(std::string_view a, std::string_view b);

bool has_wildcard(std::string_view text);

}  // namespace dorvex
