// The text the page receives for an archiver error: password problems carry the "DVX_PASSWORD:" prefix that
// makes the page ask for the password; every other message ends in exactly one full stop.
#pragma once

#include <string>

#include "util/archive_error.h"

namespace qv {

std::string archive_error_message(const dorvex::ArchiveError& error);

}  // namespace qv
