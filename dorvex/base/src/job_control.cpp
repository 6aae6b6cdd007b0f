#include "base/job_control.h"

namespace dorvex {

void JobControl::cancel() {
  {
    // Set under the lock, so a job about to wait cannot miss it.
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
}

void JobControl::set_paused(bool paused) {
  {
    const std::lock_guard lock(mutex_);
    paused_ = paused;
  }
  changed_.notify_all();
}

void JobControl::wait_while_paused() {
  if (!paused()) return;
  std::unique_lock lock(mutex_);
  holding_ = true;
  changed_.wait(lock, [this] { return !paused_ || cancelled_; });
  holding_ = false;
}

}  // namespace dorvex
