#include "lib/batch_lanes.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace qv {
namespace {

struct Lanes {
  explicit Lanes(std::vector<std::function<void()>> c) : calls(std::move(c)) {}
  std::vector<std::function<void()>> calls;
  std::atomic<std::size_t> next{0};

  void run_lane() {
    for (std::size_t index = next.fetch_add(1); index < calls.size(); index = next.fetch_add(1)) {
      // Each index is taken by one lane only; what the call holds goes as soon as it has answered.
      const auto call = std::move(calls[index]);
      call();
    }
  }
};

}  // namespace

std::size_t batch_lanes() {
  static const std::size_t lanes = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4);
  return lanes;
}

void run_on_lanes(TaskRuntime& runtime, std::vector<std::function<void()>> calls, std::size_t lanes) {
  if (calls.empty()) return;
  const auto shared = std::make_shared<Lanes>(std::move(calls));
  const std::size_t count = std::clamp<std::size_t>(lanes, 1, shared->calls.size());
  for (std::size_t lane = 0; lane < count; ++lane) runtime.spawn_blocking([shared] { shared->run_lane(); });
}

}  // namespace qv
