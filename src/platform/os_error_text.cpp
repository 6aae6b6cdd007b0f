/*
 * Builds error text from the generic category's message for an errno, followed by the number.
 */
#include "platform/os_error_text.h"

#include <system_error>

namespace qv {

std::string os_error_text(int error) {
  return std::error_code(error, std::generic_category()).message() + " (os error " + std::to_string(error) + ")";
}

}  // namespace qv
