// The one place where the failures of file operations become the texts the user reads.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

#include "fsops/fs_error.h"

namespace qv {

// "Not found", "Access denied", ... for the errors that have a short text; else the system's own sentence.
std::string io_error_text(std::error_code error);
inline std::string io_error_text(int errno_value) { return io_error_text(std::error_code(errno_value, std::generic_category())); }

// An error made with its own message: the message, cut before a trailing " (os error".
std::string io_error_text(std::string_view message);

// io_error_text of a system error; "Is a folder", "Cancelled", ... for the others.
std::string fs_error_text(const FsError& error);

}  // namespace qv
