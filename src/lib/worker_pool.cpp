/*
 * Jobs go into a queue that is shared with detached threads. submit starts a new thread when the
 * queue holds more jobs than there are idle threads and the cap allows it; otherwise it wakes one
 * waiting thread. A thread takes jobs until it waits a whole keep_alive with nothing queued, or
 * until the pool is stopping and the queue is empty. The destructor sets stopping and waits until
 * the thread count is zero, so jobs queued before that still run.
 */
#include "lib/worker_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace qv {

// Shared with the threads, so a thread that outlives its last job never touches a destroyed pool.
struct WorkerPool::State {
  std::size_t max_threads;
  std::chrono::milliseconds keep_alive;
  std::mutex mutex;
  std::condition_variable work_ready;
  std::condition_variable all_ended;
  std::deque<std::function<void()>> queue;
  std::size_t threads = 0;
  std::size_t idle = 0;
  bool stopping = false;
};

namespace {

void worker_loop(const std::shared_ptr<WorkerPool::State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    // submit compares this idle count with the queue length.
    ++state->idle;
    const bool woke = state->work_ready.wait_for(lock, state->keep_alive,
                                                 [&] { return state->stopping || !state->queue.empty(); });
    --state->idle;
    if (!woke || (state->stopping && state->queue.empty())) break;
    auto job = std::move(state->queue.front());
    state->queue.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // release what the job captured before waiting again
    lock.lock();
  }
  --state->threads;
  state->all_ended.notify_all();
}

}  // namespace

WorkerPool::WorkerPool(std::size_t max_threads, std::chrono::milliseconds keep_alive)
    : state_(std::make_shared<State>()) {
  // A cap of 0 becomes 1, so that a pool can still run jobs.
  state_->max_threads = max_threads == 0 ? 1 : max_threads;
  state_->keep_alive = keep_alive;
}

WorkerPool::~WorkerPool() {
  std::unique_lock lock(state_->mutex);
  state_->stopping = true;
  state_->work_ready.notify_all();
  state_->all_ended.wait(lock, [&] { return state_->threads == 0; });
}

void WorkerPool::submit(std::function<void()> job) {
  const std::lock_guard lock(state_->mutex);
  state_->queue.push_back(std::move(job));
  // For example, one idle thread and two queued jobs after this push start a thread, while two
  // idle threads and one queued job only wake one of them.
  if (state_->idle < state_->queue.size() && state_->threads < state_->max_threads) {
    ++state_->threads;
    std::thread([state = state_] { worker_loop(state); }).detach();
  } else {
    state_->work_ready.notify_one();
  }
}

std::size_t WorkerPool::thread_count() const {
  const std::lock_guard lock(state_->mutex);
  return state_->threads;
}

}  // namespace qv
