// The one place where an operating-system error of a file command becomes the text the user reads.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace qv {

// "Not found", "Access denied", ... for the errors that have a short text; else the system's own sentence.
std::string io_error_text(std::error_code error);
inline std::string io_error_text(int errno_value) { return io_error_text(std::error_code(errno_value, std::generic_category())); }

// An error made with its own message: the message, cut before a trailing " (os error".
std::string io_error_text(std::string_view message);

}  // namespace qv
