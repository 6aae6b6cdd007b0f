// The failure the page receives for an archiver error: a cancel, names that matched nothing and the two password
// problems by their kinds (the page asks for the password again on either), with the archiver's sentence for the
// password kinds; an encrypted archive that is damaged after its password opened it by its own kind (the page asks
// no password then); every other error with the archiver's sentence, ending in exactly one full stop:
// archiveFailed, and a damaged archive as it is.
#pragma once

#include "common/failure.h"
#include "util/archive_error.h"

namespace qv {

Failure archive_failure(const dorvex::ArchiveError& error);

}  // namespace qv
