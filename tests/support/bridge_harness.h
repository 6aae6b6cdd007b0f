// Runs commands through the real bridge and dispatcher, with the test thread acting as the main thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shell/bridge.h"
#include "support/fake_platform.h"
#include "support/faulty_file_system.h"
#include "support/patience.h"

namespace qv::testing {

// A streamed reply read to its end: its bytes, or its failure as an error; any other reply as it is.
Reply collect_stream(const Reply& reply, std::chrono::milliseconds timeout = kPatience);

class BridgeHarness {
 public:
  // `system`, when given, stands in for `platform` (a test of the machine's own mounts); it must outlive the
  // harness.
  explicit BridgeHarness(std::size_t blocking_threads = TaskRuntime::kBlockingThreads,
                         std::span<const CommandRow> table = {}, Platform* system = nullptr);

  FakePlatform platform;
  FaultyFileSystem files;  // passes everything to the system until a test asks for faults
  std::shared_ptr<AppState> state = std::make_shared<AppState>();

  // Sends a call and returns its id; the reply arrives through drain or wait_reply. `caller` stands for the page
  // that made the call, as the transport watches it.
  std::uint64_t send(const std::string& name, const std::string& body, const std::string& content_type = "application/json",
                     Headers headers = {}, std::shared_ptr<CallerWatch> caller = nullptr);
  std::uint64_t send_json(const std::string& name, const Json& args) { return send(name, json_text(args)); }
  // Sends calls (name, JSON argument text) as one batch request brings them; returns their ids in order.
  std::vector<std::uint64_t> send_batch(const std::vector<std::pair<std::string, std::string>>& calls);
  // Waits for the reply of one call, collecting everything that arrives on the way; a streamed reply is read to
  // its end, as the page would (its bytes, or its failure as an error).
  Reply wait_reply(std::uint64_t call_id, std::chrono::milliseconds timeout = kPatience);
  // The same, leaving a streamed reply as it came.
  Reply wait_streamed_reply(std::uint64_t call_id, std::chrono::milliseconds timeout = kPatience);
  Reply call(const std::string& name, const Json& args) { return wait_reply(send_json(name, args)); }
  // Everything received so far, in order.
  std::vector<Outgoing> received;
  // The messages received so far on one channel, in order.
  std::vector<Json> channel_messages(std::uint32_t channel) const;
  // Replies already queued, without waiting.
  void drain();
  // How often the bridge woke this "main thread", and how many drains found something.
  std::size_t wakes() const { return wakes_; }
  std::size_t fruitful_drains() const { return fruitful_drains_; }

  Bridge& bridge() { return *bridge_; }
  TaskRuntime& runtime() { return *runtime_; }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  bool pending_ = false;
  std::atomic<std::size_t> wakes_{0};
  std::size_t fruitful_drains_ = 0;
  std::uint64_t next_id_ = 0;
  std::unique_ptr<TaskRuntime> runtime_;
  std::unique_ptr<Bridge> bridge_;
};

}  // namespace qv::testing
