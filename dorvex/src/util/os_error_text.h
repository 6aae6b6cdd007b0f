// The display form of an operating-system error, shared by the archiver and the core: the system's message
// followed by " (os error N)". Thread-safe.
#pragma once

#include <string>

namespace dorvex {

// "No such file or directory (os error 2)".
std::string os_error_text(int code);

}  // namespace dorvex
