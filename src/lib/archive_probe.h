// Whether a file is an encrypted .dvx archive, from its 12 header bytes alone (no password, no further
// checks: the reading commands check version and method). Throws dorvex::ArchiveError for what the file holds,
// and CommandError with the file commands' failure when it cannot be opened.
#pragma once

#include <string>

namespace qv {

bool archive_is_encrypted(const std::string& path);

}  // namespace qv
