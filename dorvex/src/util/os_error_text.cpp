#include "util/os_error_text.h"

#include <system_error>

namespace dorvex {

std::string os_error_text(int code) {
  // The category's message, unlike strerror, never shares a buffer between threads.
  return std::generic_category().message(code) + " (os error " + std::to_string(code) + ")";
}

}  // namespace dorvex
