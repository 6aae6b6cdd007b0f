/*
 * Phase changes and checkpoints both end with a report to the listener; a checkpoint first runs
 * settle, then waits out a pause, then throws on cancel.
 */
#include "dorvex/archive_progress.h"

#include "dorvex/archive_error.h"

namespace dorvex {

void ArchiveProgress::set_phase(std::uint8_t value) {
  phase = value;
  report();
}

void ArchiveProgress::checkpoint() {
  // settling_ stops re-entry: checkpoints passed inside settle_ neither settle again nor wait
  // while paused.
  if (control_->paused() && settle_ && !settling_) {
    settling_ = true;
    try {
      settle_();
    } catch (...) {
      settling_ = false;
      throw;
    }
    settling_ = false;
  }
  if (!settling_) control_->wait_while_paused();
  if (control_->cancelled()) throw ArchiveError(ArchiveErrorKind::cancelled, "Cancelled.");
  report();
}

}  // namespace dorvex
