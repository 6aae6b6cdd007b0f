/*
 * Table tests for the wildcard helpers: wildcard_matches against a whole entry name,
 * name_matches_pattern against a name, its folders or its last component, and
 * names_equal_ignore_case, which folds only ASCII letters. Each failing case prints its pattern
 * and name.
 */
#include <gtest/gtest.h>

#include "util/wildcard.h"

namespace dorvex {
namespace {

struct MatchCase {
  std::string pattern;
  std::string name;
  bool expected;
};

TEST(Wildcard, MatchesEntryNames) {
  // "**" counts as zero or more folders only when it stands as a whole path component; repeated
  // stars elsewhere and an unclosed bracket make the pattern literal.
  const std::vector<MatchCase> cases = {
      {"*.txt", "a.txt", true},
      {"*.TXT", "dir/readme.txt", true},  // ASCII case folded; "*" crosses "/"
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"a/**/b", "a/xb", false},
      {"**/b.txt", "b.txt", true},
      {"**/b.txt", "x/y/b.txt", true},
      {"a/**", "a/x/y", true},
      {"[abc]x", "bx", true},
      {"[abc]x", "Bx", true},
      {"[a-c]x", "dx", false},
      {"[!a-c]x", "dx", true},
      {"[!a-c]x", "bx", false},
      {"[]]", "]", true},
      {"[!]]", "a", true},
      {"[*?]", "*", true},  // metacharacters inside brackets stand for themselves
      {"[*?]", "a", false},
      {"*", ".hidden", true},
      {"é*", "ÉTÉ", false},  // only ASCII letters fold
      {"é?", "éa", true},
      {"a*b*c*d", "aXbYcZd", true},
      {"a*b*c*d", "aXbYcZe", false},
      // malformed patterns match only themselves, byte for byte
      {"[abc", "[abc", true},
      {"[abc", "[ABC", false},
      {"[abc", "a", false},
      {"a***", "a***", true},
      {"a**b", "a**b", true},
      {"a**b", "axb", false},
      {"[!]", "[!]", true},
  };
  for (const MatchCase& c : cases) {
    // The streamed text names the failing case, since one test runs every row.
    EXPECT_EQ(wildcard_matches(c.pattern, c.name), c.expected) << c.pattern << " vs " << c.name;
  }
}

TEST(Wildcard, NameMatchesPattern) {
  // A backslash counts as a separator, and a pattern that names a folder matches everything under
  // it; empty and all-separator patterns match any name.
  const std::vector<MatchCase> cases = {
      {"Docs\\", "docs/a/b.txt", true},
      {"*.TXT", "a/b/readme.txt", true},
      {"readme.txt", "x/readme.txt", true},
      {"a/*.txt", "a/b/c.txt", true},
      {"a/b", "a/bc", false},
      {"a/b", "a/b", true},
      {"a/b", "A/B/c", true},
      {"docs", "docs", true},
      {"docs", "docs/x/y", true},
      {"docs", "docsx/y", false},
      {"", "anything/at/all", true},
      {"///", "x", true},
      {"[abc", "[abc", true},
      {"[abc", "x/[abc", true},
      {"[abc", "[ABC", false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(name_matches_pattern(c.pattern, c.name), c.expected) << c.pattern << " vs " << c.name;
  }
}

TEST(Wildcard, NamesEqualIgnoreCase) {
  // Case is folded but separators must match exactly.
  EXPECT_TRUE(names_equal_ignore_case("Docs/A", "docs/a"));
  EXPECT_FALSE(names_equal_ignore_case("docs", "docs/"));
  EXPECT_FALSE(names_equal_ignore_case("[", "{"));  // 0x5B and 0x7B differ by 0x20 but are not letters
  // Non-ASCII bytes are compared exactly, so the lower and upper forms of é stay different.
  EXPECT_FALSE(names_equal_ignore_case("\xC3\xA9", "\xC3\x89"));
}

}  // namespace
}  // namespace dorvex
