// The failure the page receives for an archiver error or warning, told by its facts, never by the archiver's
// sentence: a cancel, names that matched nothing and the two password problems by their kinds (the page asks for
// the password again on either); damage as archiveDamaged, at an entry as entryDamaged, and where it stopped an
// extraction with what it left unwritten; a system error as file commands tell it (a full disk is diskFull); the
// few general errors by what they are about. An error the archiver cannot describe further (an engine library's
// own) is archiveFailed, and its sentence goes to the core's standard error.
#pragma once

#include "common/failure.h"
#include "dorvex/archive_error.h"
#include "dorvex/run_result.h"

namespace qv {

Failure archive_failure(const dorvex::ArchiveError& error);

// An item an archive run skipped, as a problem of its job.
Failure warning_failure(const dorvex::Warning& warning);

}  // namespace qv
