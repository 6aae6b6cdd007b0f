// The one place where the failures of file operations become the failures the page receives.
#pragma once

#include <system_error>

#include "common/failure.h"
#include "fsops/fs_error.h"

namespace qv {

// Not found, access denied, exists, name too long, link loop, I/O error, ... for the system errors a file manager
// meets; any other is systemError with the error's symbolic name ("EHOSTDOWN"), never the system's English.
Failure io_failure(std::error_code error);
inline Failure io_failure(int errno_value) { return io_failure(std::error_code(errno_value, std::generic_category())); }

// io_failure of a system error; is a folder, cancelled, ... for the others.
Failure fs_failure(const FsError& error);

}  // namespace qv
