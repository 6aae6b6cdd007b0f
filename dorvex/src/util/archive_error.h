// The archiver's one error: a kind and a complete sentence for the user. Thrown by the archive writer,
// reader and extraction; the byte layers below throw IoError, which map_io_error turns into this.
#pragma once

#include <stdexcept>
#include <string>

#include "util/io_error.h"

namespace dorvex {

enum class ArchiveErrorKind : unsigned {
  general = 1,          // I/O outside the archive, usage, writing
  damaged = 2,          // damaged, truncated or not an archive
  password_needed = 3,  // no password, or none that can be used
  nothing_matched = 4,  // no entry or source matched the names asked for
  wrong_password = 5,   // the password does not open the archive (or the archive was tampered with)
  cancelled = 6,        // the job was cancelled
  damaged_after_password = 7  // a part of an encrypted archive fails its check after the password opened it
};

class ArchiveError : public std::runtime_error {
 public:
  ArchiveError(ArchiveErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  ArchiveErrorKind kind() const { return kind_; }
  std::string message() const { return what(); }

 private:
  ArchiveErrorKind kind_;
};

// The one rule by which an I/O error met while an archive is read or written becomes an ArchiveError;
// context is "Reading archive", "Verifying end of archive", "Write error" and the like.
ArchiveError map_io_error(const IoError& error, const std::string& context);

}  // namespace dorvex
