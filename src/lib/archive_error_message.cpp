/*
 * Only the password kind skips the trimming; otherwise "Disk full.." becomes "Disk full." and an
 * empty message becomes a lone ".".
 */
#include "lib/archive_error_message.h"

namespace qv {

std::string archive_error_message(const dorvex::ArchiveError& error) {
  std::string message = error.message();
  if (error.kind() == dorvex::ArchiveErrorKind::password) return "DVX_PASSWORD:" + message;
  while (!message.empty() && message.back() == '.') message.pop_back();
  return message + ".";
}

}  // namespace qv
