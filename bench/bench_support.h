// Shared by the file-command benchmarks: the real bridge with drive C on "/", a scratch folder, timing,
// and running a peer tool with its output thrown away.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/linux_platform.h"
#include "shell/bridge.h"
#include "support/locations.h"
#include "support/temp_dir.h"

extern char** environ;

namespace qv::bench {

using ScratchDir = qv::testing::TempDir;
using qv::testing::location_of;

// Path components as a JSON array, for arguments such as `tp`.
inline Json components_of(const std::filesystem::path& path) { return Json(qv::testing::components_of(path)); }

using Clock = std::chrono::steady_clock;

inline double seconds_of(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The fastest of `runs` runs, after one warm-up run.
inline double best_of(int runs, const std::function<void()>& work) {
  work();
  double best = 1e300;
  for (int i = 0; i < runs; ++i) best = std::min(best, seconds_of(work));
  return best;
}

// Runs a program with its standard output on /dev/null (or on `output`) and waits for it.
inline void run_peer(const std::vector<std::string>& argv, const std::string& output = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
}

// Runs one shell line (for its redirections) and waits for it.
inline void run_shell_peer(const std::string& line) { run_peer({"/bin/sh", "-c", line}); }

// Sends calls through the bridge and waits for their replies, as the window's main thread would.
class BridgeRunner {
 public:
  BridgeRunner()
      : bridge_(InvokeKey::generate(), CoreContext{std::make_shared<AppState>(), platform_, runtime_}, [this] {
          const std::lock_guard lock(mutex_);
          pending_ = true;
          woken_.notify_one();
        }) {}

  // The reply of one call; channel messages on the way are counted.
  Reply call(const std::string& name, const Json& args) {
    IncomingCall call;
    call.call_id = ++next_id_;
    call.name = name;
    call.key = bridge_.key().text();
    call.content_type = "application/json";
    call.body = json_text(args);
    bridge_.receive(std::move(call));
    for (;;) {
      for (auto& item : bridge_.take_outgoing()) {
        if (item.reply && item.call_id == next_id_) return std::move(*item.reply);
        if (!item.reply) ++messages_;
      }
      std::unique_lock lock(mutex_);
      woken_.wait_for(lock, std::chrono::milliseconds(50), [&] { return pending_; });
      pending_ = false;
    }
  }
  std::size_t messages() const { return messages_; }

 private:
  LinuxPlatform platform_;
  TaskRuntime runtime_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool pending_ = false;
  Bridge bridge_;
  std::uint64_t next_id_ = 0;
  std::size_t messages_ = 0;
};

inline void print_ratio(const char* what, double ours, const char* peer, double theirs, double goal) {
  const double ratio = ours / theirs;
  std::printf("%s: %.3f s, %s: %.3f s, ratio %.2fx (goal at most %.1fx) %s\n", what, ours, peer, theirs, ratio, goal,
              ratio <= goal ? "met" : "NOT MET");
}

}  // namespace qv::bench
