/*
 * Keeps the flags to cancel under a mutex until gone() swaps them out and cancels them outside the
 * lock; a flag handed in after that is cancelled at once. untaken_ rises with answered and falls
 * with answers_taken, and wait_for_reader blocks until it drops to kMostUntakenAnswers or the
 * caller is gone.
 */
#include "lib/caller_watch.h"

#include <algorithm>

namespace qv {

void CallerWatch::stop_when_gone(const CancelFlag& flag) {
  {
    const std::lock_guard lock(mutex_);
    if (!gone_) {
      flags_.push_back(flag);
      return;
    }
  }
  flag->cancel();
}

void CallerWatch::gone() {
  std::vector<CancelFlag> flags;
  {
    const std::lock_guard lock(mutex_);
    gone_ = true;
    flags.swap(flags_);
  }
  taken_.notify_all();
  for (const CancelFlag& flag : flags) flag->cancel();
}

void CallerWatch::answered(std::size_t bytes) {
  const std::lock_guard lock(mutex_);
  untaken_ += bytes;
}

void CallerWatch::answers_taken(std::size_t bytes) {
  {
    const std::lock_guard lock(mutex_);
    // Clamped, so a report of more bytes than were counted leaves zero rather than wrapping
    // around.
    untaken_ -= std::min(bytes, untaken_);
  }
  taken_.notify_all();
}

void CallerWatch::wait_for_reader() {
  if (!paced_) return;
  std::unique_lock lock(mutex_);
  taken_.wait(lock, [this] { return gone_ || untaken_ <= kMostUntakenAnswers; });
}

void stop_when_caller_gone(const std::shared_ptr<CallerWatch>& caller, const CancelFlag& flag) {
  if (caller) caller->stop_when_gone(flag);
}

}  // namespace qv
