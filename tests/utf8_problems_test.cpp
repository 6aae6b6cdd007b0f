/*
 * Checks that first_utf8_problem finds the first malformed sequence in a text and that
 * utf8_problem_text words it: valid text, the empty text included, has no problem; a bad sequence
 * is named by its length and the index where it starts, and one cut off by the end of the text as
 * incomplete.
 */
#include "common/utf8_text.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Utf8Problems, FirstProblemAndItsText) {
  const struct {
    std::string text;
    std::string problem;  // empty for valid text
  } cases[] = {
      {"", ""},
      {"plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", ""},
      {"\xFF", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"ab\x80", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\xC0\xAF", "invalid utf-8 sequence of 1 bytes from index 0"},      // overlong lead
      {"\xE0\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // overlong
      {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // surrogate
      {"\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // above U+10FFFF
      {"x\xE2\x82y", "invalid utf-8 sequence of 2 bytes from index 1"},
      {"\xF0\x9F\x98y", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"x\xE2\x82", "incomplete utf-8 byte sequence from index 1"},
      {"\xF0", "incomplete utf-8 byte sequence from index 0"},
  };
  for (const auto& c : cases) {
    const auto problem = dorvex::first_utf8_problem(c.text);
    // No problem becomes the empty string, which is what each valid case expects.
    EXPECT_EQ(problem ? utf8_problem_text(*problem) : "", c.problem) << c.text;
  }
}

}  // namespace
}  // namespace qv
