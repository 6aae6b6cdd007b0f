// Runs command tasks: argument reading on a small pool (one thread per logical processor), disk work on
// a blocking pool that grows to a cap (512 in the program). Neither pool ever runs on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "lib/worker_pool.h"

namespace qv {

class TaskRuntime {
 public:
  static constexpr std::size_t kBlockingThreads = 512;
  explicit TaskRuntime(std::size_t blocking_threads = kBlockingThreads);

  void spawn(std::function<void()> task);
  void spawn_blocking(std::function<void()> job);
  // The blocking pool's threads now, busy or idle.
  std::size_t blocking_threads() const { return blocking_.thread_count(); }
  // The number a task is known by in failure texts.
  std::uint64_t next_task_number() { return ++task_numbers_; }

 private:
  WorkerPool tasks_;
  WorkerPool blocking_;
  std::atomic<std::uint64_t> task_numbers_{0};
};

}  // namespace qv
