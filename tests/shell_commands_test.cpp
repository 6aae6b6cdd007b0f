/*
 * Tests the shell commands through the fixture's harness, which sends each call as the page would
 * and records what its fake platform was asked to open or start. The link cases show lowercase
 * http and https links accepted, and other schemes, capitals, blanks, quotes, tabs, wide spaces
 * and a leading blank refused. Opener failures come back as cannotOpen, with a reason shaped by
 * how the opener ended. sys_run gives the line to /bin/sh -c in the chosen folder; with an op and
 * a started channel it answers once the program ends. sys_terminal walks a fixed list of terminals
 * and stops at the first one that starts.
 */
#include "lib/shell_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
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
    // The fake platform's opened list grows across calls, so it is cleared to make the equality
    // below about this one link.
    harness.platform.opened.clear();
    const Reply reply = harness.call("sys_open_url", {{"url", c.url}});
    if (c.accepted) {
      EXPECT_EQ(outcome(reply), "null") << c.url;
      EXPECT_EQ(harness.platform.opened, std::vector<std::string>{c.url});
    } else {
      // A refused link answers notAWebLink and leaves opened empty, so it never reaches the
      // platform.
      EXPECT_EQ(outcome(reply), R"({"kind":"notAWebLink"})") << c.url;
      EXPECT_TRUE(harness.platform.opened.empty()) << c.url;
    }
  }
}

// The opener's failure is told by its kind: how the opener ended, or why it could not start.
TEST_F(ShellCommands, OpenerFailuresNameTheTargetAndTheReason) {
  // The failure's fields, as the three failures below use them, are the program, a start error, an
  // exit status and a signal. Status 3 gives programEnded, signal 9 gives programStopped, and
  // ENOENT gives notFound, which names no program.
  harness.platform.open_failure = ProgramFailure{"xdg-open", 0, 3, 0};
  EXPECT_EQ(outcome(harness.call("sys_open_url", {{"url", "https://x.org"}})),
            R"({"kind":"cannotOpen","target":"https://x.org",)"
            R"("reason":{"kind":"programEnded","program":"xdg-open","status":3}})");
  // sys_open meets the same failure and names the full path, blank included, as its target.
  EXPECT_EQ(outcome(harness.call("sys_open", location_of(dir.path() / "a b.txt"))),
            R"({"kind":"cannotOpen","target":")" + (dir.path() / "a b.txt").string() +
                R"(","reason":{"kind":"programEnded","program":"xdg-open","status":3}})");
  harness.platform.open_failure = ProgramFailure{"gio", 0, 0, 9};
  EXPECT_EQ(
      outcome(harness.call("sys_open_url", {{"url", "https://x.org"}})),
      R"({"kind":"cannotOpen","target":"https://x.org","reason":{"kind":"programStopped","program":"gio","signal":9}})");
  harness.platform.open_failure = ProgramFailure{"gio", ENOENT, 0, 0};
  EXPECT_EQ(outcome(harness.call("sys_open_url", {{"url", "https://x.org"}})),
            R"({"kind":"cannotOpen","target":"https://x.org","reason":{"kind":"notFound"}})");
  // A path component holding a slash answers invalidName rather than the opener's set failure.
  EXPECT_EQ(outcome(harness.call("sys_open", {{"drive", "C"}, {"path", {"a/b"}}})), R"({"kind":"invalidName","name":"a/b"})");
}

TEST_F(ShellCommands, RunStartsTheLineInTheFolderThroughTheShell) {
  // run_processes makes the fake platform really start the program, so the shell's output file
  // appears on disk.
  harness.platform.run_processes = true;
  fs::create_directory(dir.path() / "work dir");
  Json args = location_of(dir.path() / "work dir");
  args["line"] = "printf 'piped text' | tr a-z A-Z > \"out file.txt\"";
  EXPECT_EQ(outcome(harness.call("sys_run", args)), "null");
  ASSERT_EQ(harness.platform.started.size(), 1u);
  // The line reaches the shell unchanged, so the pipe, the quotes and the redirection are the
  // shell's work.
  EXPECT_EQ(harness.platform.started[0].argv, (std::vector<std::string>{"/bin/sh", "-c", args["line"]}));

  const fs::path out = dir.path() / "work dir" / "out file.txt";
  std::string text;
  // This call answers without waiting for the program, so the file is polled: up to 200 tries of
  // 10 ms, about 2 s.
  for (int tries = 0; tries < 200 && text != "PIPED TEXT"; ++tries) {
    std::this_thread::sleep_for(10ms);
    std::ifstream in(out);
    std::getline(in, text);
  }
  EXPECT_EQ(text, "PIPED TEXT");

  // The shell starts and reports the missing program itself (in a folder that outlives the test).
  args = {{"drive", "C"}, {"path", Json::array()}, {"line", "qv-no-such-program 2>/dev/null"}};
  // The shell itself starts, so the call succeeds even though the program it runs is missing.
  EXPECT_EQ(outcome(harness.call("sys_run", args)), "null");
  // Only when /bin/sh cannot start does the call fail, as cannotRun with notFound.
  harness.platform.unstartable = {"/bin/sh"};
  EXPECT_EQ(outcome(harness.call("sys_run", args)),
            R"j({"kind":"cannotRun","line":"qv-no-such-program 2>/dev/null","reason":{"kind":"notFound"}})j");
}

// With an operation and a `started` channel the call says when the program runs and answers once it has ended; a
// cancel of the operation ends the wait and leaves the program running.
TEST_F(ShellCommands, RunWithAStartedChannelAnswersWhenTheProgramHasEnded) {
  harness.platform.run_processes = true;
  constexpr std::uint32_t kStarted = 9;
  Json args = location_of(dir.path());
  args["line"] = "sleep 0.2; echo done > out.txt";
  args["op"] = 5;
  args["started"] = {{kChannelKey, kStarted}};
  // The call answers only after the program ends, so out.txt is read once, without polling.
  EXPECT_EQ(outcome(harness.call("sys_run", args)), "null");
  std::string text;
  std::getline(std::ifstream(dir.path() / "out.txt"), text);
  EXPECT_EQ(text, "done");
  // The started channel gets exactly one message, a null.
  EXPECT_EQ(harness.channel_messages(kStarted), std::vector<Json>{nullptr});

  // This loop ends only once a file named stop appears; op 6 is the number fs_cancel uses to find
  // the call.
  args["line"] = "while [ ! -e stop ]; do sleep 0.05; done; echo ended > out.txt";
  args["op"] = 6;
  // send_json returns at once, so the cancel can arrive while the run is still waiting.
  const std::uint64_t waiting = harness.send_json("sys_run", args);
  EXPECT_EQ(outcome(harness.call("fs_cancel", {{"op", 6}})), "null");
  // The cancelled run answers null, not cancelled. Creating stop afterwards lets the still-running
  // program write "ended", polled for up to 500 tries of 10 ms, which shows the cancel did not end
  // it.
  EXPECT_EQ(outcome(harness.wait_reply(waiting)), "null");
  std::ofstream(dir.path() / "stop").put('x');
  for (int tries = 0; tries < 500 && text != "ended"; ++tries) {
    std::this_thread::sleep_for(10ms);
    std::getline(std::ifstream(dir.path() / "out.txt"), text);
  }
  EXPECT_EQ(text, "ended");
}

// A program whose end is waited for tells how it ended: the shell ends with 127 for a program it does not find.
TEST_F(ShellCommands, RunTellsAStatusOtherThanZeroOrTheSignalThatEndedTheProgram) {
  // The program member holds the whole line, not its first word. `kill -TERM $$` stops the shell
  // itself, so it reports signal 15.
  harness.platform.run_processes = true;
  const struct {
    std::string line;
    std::string outcome;
  } cases[] = {
      {"true", "null"},
      {"false", R"({"kind":"programEnded","program":"false","status":1})"},
      {"qv-no-such-program-xyz 2>/dev/null",
       R"({"kind":"programEnded","program":"qv-no-such-program-xyz 2>/dev/null","status":127})"},
      {"exit 3", R"({"kind":"programEnded","program":"exit 3","status":3})"},
      {"kill -TERM $$", R"({"kind":"programStopped","program":"kill -TERM $$","signal":15})"},
  };
  // op is incremented before use, so the cases get ops and channels 21 to 25, none shared with
  // another case.
  std::uint32_t op = 20;
  for (const auto& c : cases) {
    Json args = location_of(dir.path());
    args["line"] = c.line;
    args["op"] = ++op;
    args["started"] = {{kChannelKey, op}};
    EXPECT_EQ(outcome(harness.call("sys_run", args)), c.outcome) << c.line;
  }
}

// The programs a fake world was asked to start, each with its arguments, blank-separated.
std::vector<std::string> started_commands(const testing::FakePlatform& platform) {
  std::vector<std::string> commands;
  for (const SpawnSpec& spec : platform.started) {
    std::string command;
    // Arguments are joined with single blanks and no leading blank, without quoting:
    // {"kitty","--directory","/t"} gives "kitty --directory /t".
    for (const std::string& argument : spec.argv) command += (command.empty() ? "" : " ") + argument;
    commands.push_back(command);
  }
  return commands;
}

// These are the desktop terminals in the order they are tried, after x-terminal-emulator and
// before xterm.
const std::vector<std::string> kDesktopTerminals = {"gnome-terminal", "kgx",       "konsole",   "xfce4-terminal",
                                                    "mate-terminal",  "lxterminal", "tilix",    "terminator",
                                                    "alacritty",      "kitty",     "wezterm",   "foot"};

TEST_F(ShellCommands, TerminalTriesTheUsersOwnThenDebiansThenTheDesktopsThenXterm) {
  const std::string folder = dir.path().string();
  // TERMINAL is set in the fake platform's environment, not the test process's.
  harness.platform.environment["TERMINAL"] = "my-term";
  harness.platform.unstartable = {"my-term", "x-terminal-emulator", "xterm"};
  harness.platform.unstartable.insert(kDesktopTerminals.begin(), kDesktopTerminals.end());
  // When none starts, the answer lists every name tried, joined by ", ", in order.
  EXPECT_EQ(outcome(harness.call("sys_terminal", location_of(dir.path()))),
            R"j({"kind":"noTerminal","reason":{"kind":"notFound"},"tried":"my-term, x-terminal-emulator, )j"
            "gnome-terminal, kgx, konsole, xfce4-terminal, mate-terminal, lxterminal, tilix, terminator, alacritty, "
            R"(kitty, wezterm, foot, xterm"})");
  // Each is told the folder its own way, and every one starts in it.
  EXPECT_EQ(started_commands(harness.platform), (std::vector<std::string>{
                                                    "my-term",
                                                    "x-terminal-emulator",
                                                    "gnome-terminal --working-directory=" + folder,
                                                    "kgx --working-directory=" + folder,
                                                    "konsole --workdir " + folder,
                                                    "xfce4-terminal --working-directory=" + folder,
                                                    "mate-terminal --working-directory=" + folder,
                                                    "lxterminal --working-directory=" + folder,
                                                    "tilix --working-directory=" + folder,
                                                    "terminator --working-directory=" + folder,
                                                    "alacritty --working-directory " + folder,
                                                    "kitty --directory " + folder,
                                                    "wezterm start --cwd " + folder,
                                                    "foot --working-directory=" + folder,
                                                    "xterm",
                                                }));
  // Even the terminals given no folder argument are started with the folder as their working
  // folder.
  for (const SpawnSpec& spec : harness.platform.started) EXPECT_EQ(spec.working_folder, folder);
}

TEST_F(ShellCommands, TerminalStopsAtTheFirstThatStarts) {
  const struct {
    std::optional<std::string> user_terminal;
    std::set<std::string> unstartable;
    std::vector<std::string> started;
  } cases[] = {
      {std::nullopt, {}, {"x-terminal-emulator"}},
      {"", {}, {"x-terminal-emulator"}},
      {"kitty", {}, {"kitty"}},
      {std::nullopt,
       {"x-terminal-emulator", "gnome-terminal", "kgx"},
       {"x-terminal-emulator", "gnome-terminal", "kgx", "konsole"}},
      // the user's terminal is not tried a second time at its place in the list
      {"konsole",
       {"konsole", "x-terminal-emulator", "gnome-terminal", "kgx"},
       {"konsole", "x-terminal-emulator", "gnome-terminal", "kgx", "xfce4-terminal"}},
  };
  for (const auto& c : cases) {
    // The harness lives across the loop, so started and TERMINAL are reset for each case.
    harness.platform.started.clear();
    harness.platform.environment.erase("TERMINAL");
    if (c.user_terminal) harness.platform.environment["TERMINAL"] = *c.user_terminal;
    harness.platform.unstartable = c.unstartable;
    EXPECT_EQ(outcome(harness.call("sys_terminal", location_of(dir.path()))), "null");
    std::vector<std::string> programs;
    // Only each program's name, its first argument, is compared here.
    for (const SpawnSpec& spec : harness.platform.started) programs.push_back(spec.argv.front());
    EXPECT_EQ(programs, c.started) << c.user_terminal.value_or("(unset)");
  }
}

}  // namespace
}  // namespace qv
