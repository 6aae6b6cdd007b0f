/*
 * Checks the overwrite question and the console line reader against a FakeConsole whose queued
 * input lines are read as standard input and whose error_text collects what was printed.
 * ask_overwrite reads its answers through the same line source, so each answer case also counts
 * how many times the question was printed before it returned.
 */
#include <gtest/gtest.h>

#include "support/fake_console.h"
#include "util/console_prompts.h"

namespace dorvex {
namespace {

using testing::FakeConsole;

// Appended to the question on every prompt, so the expected error_text is the question plus this
// tail, once per prompt.
constexpr std::string_view kPromptTail = " [Y]es, [N]o, [A]ll, [S]kip all: ";

TEST(AskOverwrite, Answers) {
  // A nullopt answer means asking ended without a choice. prompts is how often the question is
  // expected: "ja" is refused and asked again, then input runs out after two prompts, while a line
  // the reader rejects ends asking after one.
  struct Case {
    std::vector<std::string> lines;
    std::optional<OverwriteAnswer> answer;
    int prompts;
  };
  const std::vector<Case> cases = {
      {{"y\n"}, OverwriteAnswer::yes, 1},
      {{"  YES \r\n"}, OverwriteAnswer::yes, 1},
      {{"\xC2\xA0no\n"}, OverwriteAnswer::no, 1},  // Unicode white space is trimmed
      {{"\n"}, OverwriteAnswer::no, 1},
      {{"A\n"}, OverwriteAnswer::all, 1},
      {{"skip\n"}, OverwriteAnswer::skip_all, 1},
      {{"ja\n", "s\n"}, OverwriteAnswer::skip_all, 2},
      {{"ja\n"}, std::nullopt, 2},  // asked again, then standard input ends
      {{"\xFF\n"}, std::nullopt, 1},
      {{}, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    FakeConsole console;
    console.terminal = true;
    console.input_lines.assign(c.lines.begin(), c.lines.end());
    EXPECT_EQ(ask_overwrite(console, "Overwrite x?"), c.answer) << (c.lines.empty() ? "" : c.lines[0]);
    std::string expected_prompts;
    for (int i = 0; i < c.prompts; ++i) expected_prompts += "Overwrite x?" + std::string(kPromptTail);
    EXPECT_EQ(console.error_text, expected_prompts);
  }
}

// Without a terminal nothing is printed and no input is consumed, so the single queued line is
// still there afterwards.
TEST(AskOverwrite, NoTerminalAsksNothing) {
  FakeConsole console;
  console.input_lines = {"y\n"};
  EXPECT_EQ(ask_overwrite(console, "Overwrite x?"), std::nullopt);
  EXPECT_EQ(console.error_text, "");
  EXPECT_EQ(console.input_lines.size(), 1u);
}

// Every trailing CR and LF is removed, inner and edge spaces are kept, and a last line without a
// newline comes back whole. End of input and a line the reader rejects both give nullopt.
TEST(ReadConsoleLine, StripsLineEnds) {
  struct Case {
    std::optional<std::string> raw;
    std::optional<std::string> line;
  };
  const std::vector<Case> cases = {
      {"secret\r\n", "secret"},
      {"secret\r\n\r\r\n", "secret"},
      {"\n", ""},
      {"last line without end", "last line without end"},
      {" kept \n", " kept "},
      {"\xC3\x28\n", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    FakeConsole console;
    if (c.raw) console.input_lines.push_back(*c.raw);
    const std::optional<SecretBytes> line = read_console_line(console);
    ASSERT_EQ(line.has_value(), c.line.has_value());
    if (line) {
      EXPECT_EQ(secret_view(*line), *c.line);
    }
  }
}

}  // namespace
}  // namespace dorvex
