// Whether the page that made a call is still there to take its answer. The transport says when it is gone (the
// connection that brought the call closed, or the window's page was left); work that the call started is then
// stopped as the page's own cancel would stop it. Thread-safe.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "common/cancel_flag.h"

namespace qv {

class CallerWatch {
 public:
  // Sets `flag` when the caller goes; at once when it is gone already.
  void stop_when_gone(const CancelFlag& flag);
  // The caller went away: every flag handed in so far is set, and every later one as it comes.
  void gone();

 private:
  std::mutex mutex_;
  bool gone_ = false;
  std::vector<CancelFlag> flags_;
};

// The same for a call whose transport watches no caller (null).
void stop_when_caller_gone(const std::shared_ptr<CallerWatch>& caller, const CancelFlag& flag);

}  // namespace qv
