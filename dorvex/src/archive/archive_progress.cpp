#include "archive/archive_progress.h"

#include "util/archive_error.h"

namespace dorvex {

ArchiveProgress& archive_progress() {
  static ArchiveProgress cells;
  return cells;
}

void throw_if_cancelled() {
  if (archive_progress().cancel_requested()) throw ArchiveError(ArchiveErrorKind::general, "Cancelled.");
}

}  // namespace dorvex
