/*
 * Tests how typed name patterns are split, lower-cased and matched against names. NamePatterns
 * breaks the typed text at commas, semicolons and white space, including no-break, ideographic and
 * line-separator spaces, and fully lower-cases each piece. When nothing is left, it falls back to
 * a single "*". wildcard_match works on code points, with "?" taking exactly one and "*" taking
 * any run. The last test replays a table shared with the page so that both sides match alike.
 */
#include "fsops/name_patterns.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace qv {
namespace {

TEST(NamePatterns, SplittingAtSeparatorsAndLowerCasing) {
  const struct {
    std::string typed;
    std::vector<std::u32string> patterns;
  } cases[] = {
      {"", {U"*"}},
      {" ,; \t", {U"*"}},
      {"*.TXT", {U"*.txt"}},
      {"a;b,c d", {U"a", U"b", U"c", U"d"}},
      {"x\u00A0y\u3000z\u2028w", {U"x", U"y", U"z", U"w"}},
      {";;*.H,,", {U"*.h"}},
      {"ÄÖÜ İ", {U"äöü", U"i\u0307"}},  // full lower-casing: capital dotted I becomes i and a combining dot
      {"ΟΔΟΣ", {U"οδος"}},
  };
  // The whole list is compared, so empty pieces must be dropped and an input with only separators
  // must give exactly one "*", which matches every name.
  for (const auto& c : cases) {
    EXPECT_EQ(NamePatterns(c.typed).patterns(), c.patterns) << c.typed;
  }
}

// "?" takes exactly one code point, so "a?c" fails on "ac" and on "abbc". "*" may take none, so
// "a**" matches "a". The whole name must be covered, so "*.txt" fails on "a.txt.bak".
TEST(NamePatterns, WildcardMatching) {
  const struct {
    const char32_t* pattern;
    const char32_t* name;
    bool matches;
  } cases[] = {
      {U"*", U"", true},          {U"*", U"anything", true},  {U"", U"", true},
      {U"", U"a", false},         {U"a?c", U"abc", true},     {U"a?c", U"ac", false},
      {U"a?c", U"abbc", false},   {U"*.txt", U"a.txt", true}, {U"*.txt", U"a.txt.bak", false},
      {U"a*b*c", U"aXbYbZc", true}, {U"a*b*c", U"aXbYbZ", false}, {U"*a", U"banana", true},
      {U"**", U"x", true},        {U"a**", U"a", true},       {U"?", U"é", true},
      {U"*ab", U"aab", true},     {U"a*a*a", U"aa", false},   {U"abc", U"ab", false},
  };
  for (const auto& c : cases) {
    // Only the lengths go into the message, since the standard streams do not print UTF-32
    // strings.
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches)
        << std::u32string(c.pattern).size() << " " << std::u32string(c.name).size();
  }
}

TEST(NamePatterns, NamesMatchInAnyCase) {
  const NamePatterns patterns("*.TXT a?c;README");
  for (const char* name : {"notes.txt", "NOTES.TXT", "Notes.Txt", "abc", "AXC", "readme", "ReadMe"}) {
    EXPECT_TRUE(patterns.matches(name)) << name;
  }
  for (const char* name : {"notes.txt.gz", "ac", "abcd", "readme.md", "txt"}) {
    EXPECT_FALSE(patterns.matches(name)) << name;
  }
  EXPECT_TRUE(NamePatterns("ÉTÉ*").matches("été.doc"));
  EXPECT_TRUE(NamePatterns("?").matches("\xff"));  // a bad byte is one character, U+FFFD
}

// The page's own name patterns read the same rows (web/test/wildcard_names.test.ts), so the two match alike.
TEST(NamePatterns, TheTableThePageMatchesToo) {
  // Each row is [typed, name, expected]. A missing file and an empty table both fail the test, so
  // it cannot pass by checking nothing.
  std::ifstream file(QV_SOURCE_DIR "/tests/data/wildcard_names.json");
  ASSERT_TRUE(file) << "the shared table of patterns and names";
  const auto rows = nlohmann::json::parse(file);
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    const auto typed = row.at(0).get<std::string>();
    const auto name = row.at(1).get<std::string>();
    EXPECT_EQ(NamePatterns(typed).matches(name), row.at(2).get<bool>()) << typed << " / " << name;
  }
}

}  // namespace
}  // namespace qv
