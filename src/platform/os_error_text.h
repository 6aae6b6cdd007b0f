// The system's full text of an error, as the shell-integration commands show it.
#pragma once

#include <string>

namespace qv {

// The system's message for `error`, then " (os error N)".
std::string os_error_text(int error);

}  // namespace qv
