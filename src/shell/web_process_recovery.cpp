/*
 * Picks the recovery step from two flags: whether a page was still loading, and whether
 * acceleration is still on.
 */
#include "shell/web_process_recovery.h"

namespace qv {

WebProcessRecovery::Step WebProcessRecovery::process_ended() {
  const bool at_start = loading_;
  loading_ = true;
  if (!at_start) return Step::reload;
  if (!accelerated_) return Step::give_up;
  accelerated_ = false;
  return Step::reload_without_acceleration;
}

}  // namespace qv
