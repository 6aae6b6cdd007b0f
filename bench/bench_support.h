// What the file-command benchmarks share: commands through the real bridge and dispatcher on the Linux
// platform, peer tools started side by side, and best-of-N timing.
#pragma once

#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/linux_platform.h"
#include "platform/process_launch.h"
#include "shell/bridge.h"

namespace qv::bench {

using Clock = std::chrono::steady_clock;

class CommandRunner {
 public:
  // Sends one call and waits on this ("main") thread for its reply; counts the channel messages on the way.
  Reply call(const std::string& name, const Json& args) {
    IncomingCall incoming;
    incoming.call_id = ++next_id_;
    incoming.name = name;
    incoming.key = bridge_.key().text();
    incoming.content_type = "application/json";
    incoming.body = json_text(args);
    bridge_.receive(std::move(incoming));
    for (;;) {
      for (auto& item : bridge_.take_outgoing()) {
        if (!item.reply) {
          ++channel_messages;
        } else if (item.call_id == next_id_) {
          return std::move(*item.reply);
        }
      }
      std::unique_lock lock(mutex_);
      woken_.wait_for(lock, std::chrono::milliseconds(50), [&] { return pending_; });
      pending_ = false;
    }
  }
  std::size_t channel_messages = 0;

 private:
  LinuxPlatform platform_;
  TaskRuntime runtime_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool pending_ = false;
  Bridge bridge_{InvokeKey::generate(), CoreContext{std::make_shared<AppState>(), platform_, runtime_}, [this] {
                   const std::lock_guard lock(mutex_);
                   pending_ = true;
                   woken_.notify_one();
                 }};
  std::uint64_t next_id_ = 0;
};

// {"drive": "C", "path": [...]} for an absolute path on drive C ("/").
inline Json location_of(const std::string& path) {
  Json args = Json::object();
  args["drive"] = "C";
  args["path"] = Json::array();
  std::size_t start = 1;
  while (start < path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > start) args["path"].push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

// Runs a peer tool through /bin/sh (for its redirections) and waits for it; fails loudly when it fails.
inline void run_peer(const std::string& line) {
  auto started = spawn_process(SpawnSpec{{"/bin/sh", "-c", line}, ""});
  if (!std::holds_alternative<StartedProcess>(started)) throw std::runtime_error("cannot start: " + line);
  const auto status = std::get<StartedProcess>(started).wait_status_for(std::chrono::hours(1));
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) throw std::runtime_error("failed: " + line);
}

// The best of `rounds` runs, in seconds.
inline double best_seconds(int rounds, const std::function<void()>& run) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

inline void print_ratio(const char* what, double ours, const char* peer, double theirs, double goal) {
  const double ratio = ours / theirs;
  std::printf("%s: %.3f s; %s: %.3f s; ratio %.2fx (goal at most %.1fx: %s)\n", what, ours, peer, theirs, ratio, goal,
              ratio <= goal ? "met" : "NOT met");
}

}  // namespace qv::bench
