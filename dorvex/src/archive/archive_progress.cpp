#include "dorvex/archive_progress.h"

#include "dorvex/archive_error.h"

namespace dorvex {

void ArchiveProgress::set_phase(std::uint8_t value) {
  phase = value;
  report();
}

void ArchiveProgress::checkpoint() {
  control_->wait_while_paused();
  if (control_->cancelled()) throw ArchiveError(ArchiveErrorKind::cancelled, "Cancelled.");
  report();
}

}  // namespace dorvex
