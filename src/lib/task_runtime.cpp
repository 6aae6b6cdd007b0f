/*
 * Runs work on two pools: ordinary tasks sized to the logical processors, and blocking jobs sized
 * by the caller.
 */
#include "lib/task_runtime.h"

#include <thread>

namespace qv {
namespace {

std::size_t logical_processors() {
  const unsigned n = std::thread::hardware_concurrency();
  // hardware_concurrency() may return 0 when the count is unknown, so this falls back to one
  // thread.
  return n == 0 ? 1 : n;
}

}  // namespace

TaskRuntime::TaskRuntime(std::size_t blocking_threads)
    : tasks_(logical_processors(), std::chrono::hours(24 * 365)),
      blocking_(blocking_threads, std::chrono::seconds(10)) {}

void TaskRuntime::spawn(std::function<void()> task) { tasks_.submit(std::move(task)); }

void TaskRuntime::spawn_blocking(std::function<void()> job) { blocking_.submit(std::move(job)); }

}  // namespace qv
