/*
 * Builds the Os-kind IoError, keeping the errno beside the formatted text.
 */
#include "dorvex/io_error.h"

#include "util/os_error_text.h"

namespace dorvex {

IoError IoError::from_errno(int code) {
  IoError error(IoErrorKind::Os, os_error_text(code));
  error.os_code_ = code;
  return error;
}

}  // namespace dorvex
