// Whether a file is an encrypted .dvx archive, from its 12 header bytes alone (no password, no further
// checks: the reading commands check version and method). Throws dorvex::ArchiveError.
#pragma once

#include <string>

namespace qv {

bool archive_is_encrypted(const std::string& path);

}  // namespace qv
