// A pool of threads that starts them on demand, up to a cap; further jobs wait for a free thread.
// Threads idle longer than the keep-alive end. Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace qv {

class WorkerPool {
 public:
  WorkerPool(std::size_t max_threads, std::chrono::milliseconds keep_alive);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> job);
  std::size_t thread_count() const;

  struct State;  // shared with the pool's threads

 private:
  std::shared_ptr<State> state_;
};

}  // namespace qv
