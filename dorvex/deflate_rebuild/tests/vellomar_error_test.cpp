/*
 * Checks the error type's diagnostics: how context lines stack up as an error is rethrown, the
 * escaped one-line debug form, the fixed numbers and names of the exit codes, and the debug forms
 * of the plain-text cursor and of a reference.
 */
#include "vellomar_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "deflate/deflate_block.h"
#include "vellomar_input.h"

namespace deflate_rebuild {
namespace {

// The inner handler holds the error by reference and `throw;` rethrows that same object, so the
// appended context line reaches the outer handler, which returns a copy.
VellomarErrorInternal raised_and_forwarded() {
  try {
    try {
      throw vellomar_error(ExitCode::ShortRead, "failed to fill whole buffer");
    } catch (VellomarErrorInternal& error) {
      append_error_context(error);
      throw;
    }
  } catch (const VellomarErrorInternal& error) {
    return error;
  }
}

TEST(VellomarError, MessageReadsFromTheCauseOutward) {
  const auto error = raised_and_forwarded();
  EXPECT_EQ(error.exit_code(), ExitCode::ShortRead);
  std::vector<std::string> lines;
  std::istringstream message(error.message());
  for (std::string line; std::getline(message, line);) lines.push_back(line);
  // The cause comes first, then two place lines in this file: one for the raise and one for the
  // appended context.
  ASSERT_EQ(lines.size(), 3u) << error.message();
  EXPECT_EQ(lines[0], "failed to fill whole buffer");
  const std::string place_prefix = " at tests/vellomar_error_test.cpp:";
  for (const std::size_t i : {1u, 2u}) {
    ASSERT_EQ(lines[i].substr(0, place_prefix.size()), place_prefix);
    const std::string line_and_column = lines[i].substr(place_prefix.size());
    // Past the prefix only digits and exactly one colon may remain, a line:column pair.
    EXPECT_EQ(line_and_column.find_first_not_of("0123456789:"), std::string::npos) << lines[i];
    EXPECT_EQ(std::count(line_and_column.begin(), line_and_column.end(), ':'), 1) << lines[i];
  }
  // The two places must differ, so the raise and the added context are recorded separately.
  EXPECT_NE(lines[1], lines[2]);
}

TEST(VellomarError, DebugFormIsOneLineOfStructureNotation) {
  // The message holds quotes, a backslash and a newline; each must come out escaped so the debug
  // form stays on one line.
  const VellomarErrorInternal error(ExitCode::InvalidDeflate, "bad \"tree\" in C:\\x\n at a.cpp:1:2");
  EXPECT_EQ(
      error.debug_form(),
      "VellomarErrorInternal { exit_code: InvalidDeflate, message: \"bad \\\"tree\\\" in C:\\\\x\\n at a.cpp:1:2\" }");
}

TEST(VellomarError, CodesHaveTheirNumbersAndNames) {
  const struct {
    ExitCode code;
    int number;
    const char* name;
  } cases[] = {{ExitCode::ReadDeflate, 1, "ReadDeflate"},
               {ExitCode::RecompressFailed, 4, "RecompressFailed"},
               {ExitCode::InvalidCompressedWrapper, 12, "InvalidCompressedWrapper"},
               {ExitCode::ZstdError, 14, "ZstdError"},
               {ExitCode::ShortRead, 16, "ShortRead"},
               {ExitCode::InvalidDeflate, 21, "InvalidDeflate"},
               {ExitCode::NoCompressionCandidates, 22, "NoCompressionCandidates"},
               {ExitCode::NonZeroPadding, 25, "NonZeroPadding"},
               {ExitCode::PlainTextLimit, 27, "PlainTextLimit"},
               {ExitCode::OutOfMemory, 29, "OutOfMemory"}};
  // The exit codes carry fixed numbers, so a shifted enumerator fails here under its name.
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int>(c.code), c.number) << c.name;
    EXPECT_EQ(exit_code_name(c.code), c.name);
  }
}

TEST(VellomarError, DiagnosticFormsOfTheSmallTypes) {
  PlainText plain;
  plain.data.assign(5, 'x');
  // Position 3 of five bytes; stream_position equals pos because prefix_length and pos_offset are
  // zero.
  const VellomarInput cursor(plain, 3);
  EXPECT_EQ(cursor.debug_form(),
            "VellomarInput { data: PlainText { prefix_length: 0, pos_offset:0 data: len=5 }, pos: 3 }");
  EXPECT_EQ(cursor.stream_position(), 3u);
  EXPECT_EQ((DeflateTokenReference{5, 300}).debug_form(), "DeflateTokenReference { len: 5, dist: 300 }");
}

}  // namespace
}  // namespace deflate_rebuild
