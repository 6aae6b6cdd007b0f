#include "platform/process_launch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/patience.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// States of this process's children ('Z' for one that has ended but was never reaped).
std::string child_states() {
  std::string states;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == ::getpid()) {
      states += state;
    }
  }
  return states;
}

int zombie_children() {
  const std::string states = child_states();
  return static_cast<int>(std::count(states.begin(), states.end(), 'Z'));
}

// Waits until every child has ended and been reaped; one that is never reaped stays 'Z' until the deadline.
void wait_for_children_to_go() {
  const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
  while (!child_states().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
}

TEST(ProcessLaunch, SpawnedProcessesRunInTheirFolderAndAreReaped) {
  testing::TempDir dir;
  auto started = spawn_process(SpawnSpec{{"sh", "-c", "pwd > where; read line; echo \"[$line]\" >> where; exit 3"},
                                         dir.path().string()});
  ASSERT_TRUE(std::holds_alternative<StartedProcess>(started));
  const auto status = std::get<StartedProcess>(started).wait_status_for(testing::kPatience);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(WEXITSTATUS(*status), 3);
  std::ifstream where(dir.path() / "where");
  std::string folder, line;
  std::getline(where, folder);
  std::getline(where, line);
  EXPECT_EQ(fs::path(folder), fs::canonical(dir.path()));
  EXPECT_EQ(line, "[]");  // standard input is empty, never the core's own

  auto missing = spawn_process(SpawnSpec{{"qv-no-such-program-here"}, ""});
  ASSERT_TRUE(std::holds_alternative<std::error_code>(missing));
  EXPECT_EQ(std::get<std::error_code>(missing).value(), ENOENT);
  auto no_folder = spawn_process(SpawnSpec{{"true"}, (dir.path() / "missing").string()});
  ASSERT_TRUE(std::holds_alternative<std::error_code>(no_folder));
  EXPECT_EQ(std::get<std::error_code>(no_folder).value(), ENOENT);
}

// A launch's outcome in a few words: nothing, or which program failed and how.
std::optional<std::string> described(const std::optional<ProgramFailure>& failure) {
  if (!failure) return std::nullopt;
  if (failure->start_error != 0)
    return failure->program + " not started: errno " + std::to_string(failure->start_error);
  if (failure->signal != 0) return failure->program + " was stopped by signal " + std::to_string(failure->signal);
  return failure->program + " exited with status " + std::to_string(failure->exit_status);
}

TEST(ProcessLaunch, TheFirstStartableOpenerDecidesOnceItHasLookedForAProgram) {
  using Argv = std::vector<std::string>;
  const struct {
    const char* name;
    std::vector<Argv> candidates;
    std::optional<std::string> outcome;
  } cases[] = {
      {"a missing program is passed over", {{"qv-missing-opener", "x"}, {"true", "x"}}, std::nullopt},
      {"no opener at all", {{"qv-missing-opener", "x"}, {"qv-also-missing"}}, "qv-also-missing not started: errno 2"},
      {"a failing opener fails the launch", {{"false", "x"}, {"true"}}, "false exited with status 1"},
      {"a signal ends it", {{"sh", "-c", "kill -9 $$"}}, "sh was stopped by signal 9"},
      {"an opener that gives up after a while fails the launch",
       {{"sh", "-c", "sleep 0.6; exit 3"}},
       "sh exited with status 3"},
      {"an opener that ends well has succeeded", {{"sh", "-c", "sleep 0.3"}}, std::nullopt},
  };
  // Each case ends by itself; the patience only has to outlast a busy machine's pace.
  for (const auto& c : cases) {
    EXPECT_EQ(described(launch_first(c.candidates, testing::kPatience)), c.outcome) << c.name;
  }
  // One still running when its patience ends has started the program it runs.
  EXPECT_EQ(described(launch_first(std::vector<Argv>{{"sleep", "1"}}, std::chrono::milliseconds(300))), std::nullopt);
  // The long-running one ends after the launch returned; its waiter reaps it.
  wait_for_children_to_go();
  EXPECT_EQ(zombie_children(), 0);
}

}  // namespace
}  // namespace qv
