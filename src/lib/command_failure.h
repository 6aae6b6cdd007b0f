// The one place where every layer's failure becomes the failure the page receives.
#pragma once

#include <exception>
#include <optional>

#include "common/failure.h"

namespace qv {

// A FailureError (the command's own CommandError, a location's DriveError) gives its failure, a file operation's
// FsError fs_failure and the archiver's ArchiveError archive_failure; any other exception is a fault of the
// program, and nullopt.
std::optional<Failure> command_failure(const std::exception& error);

}  // namespace qv
