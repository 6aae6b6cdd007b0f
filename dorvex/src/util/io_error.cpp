#include "util/io_error.h"

#include <cstring>

namespace dorvex {

std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

IoError IoError::from_errno(int code) {
  IoError error(IoErrorKind::Os, os_error_text(code));
  error.os_code_ = code;
  return error;
}

}  // namespace dorvex
