#include "lib/shell_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "support/command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::location_of;

using testing::outcome;

using ShellCommands = testing::CommandTest;

TEST_F(ShellCommands, OnlyPlainWebLinksAreOpened) {
  const struct {
    std::string url;
    bool accepted;
  } cases[] = {
      {"https://example.org/a?b=c", true},
      {"http://", true},
      {"HTTP://example.org", false},
      {"Https://example.org", false},
      {"ftp://example.org", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"", false},
      {"https://exa mple.org", false},
      {"https://example.org/\"x", false},
      {"https://example.org/\tx", false},
      {"https://example.org/\u00A0", false},
      {"https://example.org/\u3000", false},
      {"https://example.org/\u2028", false},
      {" https://example.org", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_openable_url(c.url), c.accepted) << c.url;
    harness.platform.opened.clear();
    const Reply reply = harness.call("sys_open_url", {{"url", c.url}});
    if (c.accepted) {
      EXPECT_EQ(outcome(reply), "null") << c.url;
      EXPECT_EQ(harness.platform.opened, std::vector<std::string>{c.url});
    } else {
      EXPECT_EQ(outcome(reply), "Only http(s) links can be opened") << c.url;
      EXPECT_TRUE(harness.platform.opened.empty()) << c.url;
    }
  }
}

TEST_F(ShellCommands, OpenerFailuresNameTheTarget) {
  harness.platform.open_failure = "xdg-open exited with status 3";
  EXPECT_EQ(outcome(harness.call("sys_open_url", {{"url", "https://x.org"}})),
            "Cannot open https://x.org: xdg-open exited with status 3");
  EXPECT_EQ(outcome(harness.call("sys_open", location_of(dir.path() / "a b.txt"))),
            "Cannot open " + (dir.path() / "a b.txt").string() + ": xdg-open exited with status 3");
  EXPECT_EQ(outcome(harness.call("sys_open", {{"drive", "C"}, {"path", {"a/b"}}})), R"({"kind":"invalidName","name":"a/b"})");
}

TEST_F(ShellCommands, RunStartsTheLineInTheFolderThroughTheShell) {
  harness.platform.run_processes = true;
  fs::create_directory(dir.path() / "work dir");
  Json args = location_of(dir.path() / "work dir");
  args["line"] = "printf 'piped text' | tr a-z A-Z > \"out file.txt\"";
  EXPECT_EQ(outcome(harness.call("sys_run", args)), "null");
  ASSERT_EQ(harness.platform.started.size(), 1u);
  EXPECT_EQ(harness.platform.started[0].argv, (std::vector<std::string>{"/bin/sh", "-c", args["line"]}));

  const fs::path out = dir.path() / "work dir" / "out file.txt";
  std::string text;
  for (int tries = 0; tries < 200 && text != "PIPED TEXT"; ++tries) {
    std::this_thread::sleep_for(10ms);
    std::ifstream in(out);
    std::getline(in, text);
  }
  EXPECT_EQ(text, "PIPED TEXT");

  // The shell starts and reports the missing program itself (in a folder that outlives the test).
  args = {{"drive", "C"}, {"path", Json::array()}, {"line", "qv-no-such-program 2>/dev/null"}};
  EXPECT_EQ(outcome(harness.call("sys_run", args)), "null");
  harness.platform.unstartable = {"/bin/sh"};
  EXPECT_EQ(outcome(harness.call("sys_run", args)),
            "Cannot run \"qv-no-such-program 2>/dev/null\": No such file or directory (os error 2)");
}

TEST_F(ShellCommands, TerminalFallsBackAndReportsTheLastFailure) {
  harness.platform.unstartable = {"x-terminal-emulator"};
  EXPECT_EQ(outcome(harness.call("sys_terminal", location_of(dir.path()))), "null");
  ASSERT_EQ(harness.platform.started.size(), 2u);
  EXPECT_EQ(harness.platform.started[1].argv, std::vector<std::string>{"xterm"});
  EXPECT_EQ(harness.platform.started[1].working_folder, dir.path().string());

  harness.platform.unstartable = {"x-terminal-emulator", "xterm"};
  EXPECT_EQ(outcome(harness.call("sys_terminal", location_of(dir.path()))),
            "Cannot open a terminal: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace qv
