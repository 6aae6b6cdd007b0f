#include "archive/archive_progress.h"

namespace dorvex {

ArchiveProgress& archive_progress() {
  static ArchiveProgress cells;
  return cells;
}

}  // namespace dorvex
