// The cancel and pause of one job. Anyone may cancel, pause or resume it from any thread; the job's own thread
// obeys at its checkpoints. A cancel or pause that comes before the job starts still counts.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace dorvex {

class JobControl {
 public:
  // Never undone; also wakes a job that waits while paused.
  void cancel();
  bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  void set_paused(bool paused);
  bool paused() const { return paused_.load(std::memory_order_relaxed); }

  // On the job's thread: returns at once unless the job is paused, else once it is resumed or cancelled.
  void wait_while_paused();
  // Whether the job's thread waits in wait_while_paused now.
  bool holding() const { return holding_.load(); }

 private:
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> paused_{false};
  std::atomic<bool> holding_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace dorvex
