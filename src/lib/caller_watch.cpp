#include "lib/caller_watch.h"

namespace qv {

void CallerWatch::stop_when_gone(const CancelFlag& flag) {
  {
    const std::lock_guard lock(mutex_);
    if (!gone_) {
      flags_.push_back(flag);
      return;
    }
  }
  flag->store(true, std::memory_order_relaxed);
}

void CallerWatch::gone() {
  std::vector<CancelFlag> flags;
  {
    const std::lock_guard lock(mutex_);
    gone_ = true;
    flags.swap(flags_);
  }
  for (const CancelFlag& flag : flags) flag->store(true, std::memory_order_relaxed);
}

void stop_when_caller_gone(const std::shared_ptr<CallerWatch>& caller, const CancelFlag& flag) {
  if (caller) caller->stop_when_gone(flag);
}

}  // namespace qv
