/*
 * Turns the byte layers' IoError into the archiver's ArchiveError, checking authentication before
 * the error kind so that a failed check is never reported as plain damage; system_error builds the
 * general error for a raw errno.
 */
#include "util/error_mapping.h"

#include "util/os_error_text.h"

namespace dorvex {

ArchiveError map_io_error(const IoError& error, const std::string& context) {
  using enum ArchiveErrorKind;
  // A failure after the first chunk means the password already opened the archive, so it is
  // reported as damage, not as a wrong password.
  if (error.auth_failure() == AuthFailure::later_chunk) {
    return ArchiveError(damaged_after_password,
                        "Archive is damaged: a part of it is missing or has been changed (the password is right).");
  }
  if (error.carries_auth_failed()) {
    return ArchiveError(wrong_password, "Wrong password, or the archive is damaged / has been tampered with.");
  }
  switch (error.kind()) {
    case IoErrorKind::UnexpectedEof:
      return ArchiveError(damaged, context + ": unexpected end of archive (file truncated?)");
    case IoErrorKind::Other:
      // Other counts as damage only while reading or verifying; a context such as "Write error"
      // falls through to the general error below.
      if (context.starts_with("Reading") || context.starts_with("Verifying")) {
        return ArchiveError(damaged, "Archive is damaged: " + error.text());
      }
      break;
    case IoErrorKind::InvalidData:
      return ArchiveError(damaged, context + ": " + error.text());
    default:
      break;
  }
  return ArchiveError(general, context + ": " + error.text(), ArchiveErrorFacts::system(error.os_code()));
}

ArchiveError system_error(const std::string& context, int os_code) {
  return ArchiveError(ArchiveErrorKind::general, context + ": " + os_error_text(os_code),
                      ArchiveErrorFacts::system(os_code));
}

}  // namespace dorvex
