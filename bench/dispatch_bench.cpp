// Calls per second through the bridge and the dispatcher: direct commands one after the other, and
// task commands in flight all at once, handed over one by one or in batches as a batch request brings
// them. The baseline for the transports built on top.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux_platform.h"
#include "shell/bridge.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Runner {
  qv::LinuxPlatform platform;
  qv::TaskRuntime runtime;
  std::mutex mutex;
  std::condition_variable woken;
  bool pending = false;
  qv::Bridge bridge{qv::InvokeKey::generate(), qv::CoreContext{std::make_shared<qv::AppState>(), platform, runtime},
                    [this] {
                      const std::lock_guard lock(mutex);
                      pending = true;
                      woken.notify_one();
                    }};
  std::uint64_t next_id = 0;

  void send(const char* name, std::string body) {
    qv::IncomingCall call;
    call.call_id = ++next_id;
    call.name = name;
    call.key = bridge.key().text();
    call.content_type = "application/json";
    call.body = std::move(body);
    bridge.receive(std::move(call));
  }

  // `count` calls in requests of `per_request` calls each, as the transports hand a batch over.
  void send_batches(const char* name, const std::string& body, std::size_t count, std::size_t per_request) {
    for (std::size_t sent = 0; sent < count;) {
      std::vector<qv::IncomingCall> calls;
      for (; sent < count && calls.size() < per_request; ++sent) {
        calls.push_back({++next_id, name, bridge.key().text(), "application/json", body, {}, nullptr});
      }
      bridge.receive_batch(std::move(calls));
    }
  }

  // Waits on the "main thread" until `count` replies have arrived.
  void collect(std::size_t count) {
    std::size_t replies = 0;
    while (replies < count) {
      for (const auto& item : bridge.take_outgoing()) replies += item.reply ? 1 : 0;
      std::unique_lock lock(mutex);
      woken.wait_for(lock, std::chrono::milliseconds(50), [&] { return pending; });
      pending = false;
    }
  }
};

double per_second(std::size_t calls, Clock::duration elapsed) {
  return static_cast<double>(calls) / std::chrono::duration<double>(elapsed).count();
}

}  // namespace

int main() {
  Runner runner;
  constexpr std::size_t kDirectPairs = 10'000;
  auto start = Clock::now();
  for (std::size_t i = 0; i < kDirectPairs; ++i) {
    runner.send("fs_abs", R"({"drive":"C","path":["usr","share","doc"]})");
    runner.send("fs_locate", R"({"paths":["/usr/share/doc","/tmp"]})");
    runner.collect(2);
  }
  const double direct = per_second(2 * kDirectPairs, Clock::now() - start);

  constexpr std::size_t kTasks = 2'000;
  start = Clock::now();
  for (std::size_t i = 0; i < kTasks; ++i) runner.send("fs_info", "{}");
  runner.collect(kTasks);
  const double tasks = per_second(kTasks, Clock::now() - start);

  // A cheap task command, so that the dispatcher's own cost shows: one call per request, then batches.
  constexpr std::size_t kStats = 20'000;
  const std::string stat_body = R"({"drive":"C","path":["tmp"]})";
  start = Clock::now();
  for (std::size_t i = 0; i < kStats; ++i) runner.send("fs_stat", stat_body);
  runner.collect(kStats);
  const double stats = per_second(kStats, Clock::now() - start);
  constexpr std::size_t kPerBatch = 128;
  start = Clock::now();
  runner.send_batches("fs_stat", stat_body, kStats, kPerBatch);
  runner.collect(kStats);
  const double batched = per_second(kStats, Clock::now() - start);

  std::printf("direct commands (fs_abs + fs_locate, %zu calls): %.0f calls/s\n", 2 * kDirectPairs, direct);
  std::printf("task commands (%zu concurrent fs_info): %.0f calls/s\n", kTasks, tasks);
  std::printf("task commands (%zu concurrent fs_stat, one per request): %.0f calls/s\n", kStats, stats);
  std::printf("task commands (%zu concurrent fs_stat, %zu per request): %.0f calls/s\n", kStats, kPerBatch, batched);
  return 0;
}
