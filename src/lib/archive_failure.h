// The failure the page receives for an archiver error: a cancel, names that matched nothing and the two password
// problems by their kinds (the page asks for the password again on either), with the archiver's sentence for the
// password kinds; every other error as archiveFailed with the archiver's sentence, ending in exactly one full stop.
#pragma once

#include "common/failure.h"
#include "util/archive_error.h"

namespace qv {

Failure archive_failure(const dorvex::ArchiveError& error);

}  // namespace qv
