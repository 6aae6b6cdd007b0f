// The one error type of the archiver's byte layers (files, compression, encryption, chunk streams).
// Only the archive writer, reader and extraction turn it into an ArchiveError.
#pragma once

#include <stdexcept>
#include <string>

namespace dorvex {

enum class IoErrorKind {
  InvalidData,
  InvalidInput,
  UnexpectedEof,
  Other,
  Unsupported,  // a feature this build cannot handle; never a sign of damage
  Os,           // an operating-system error; os_code() holds its errno
};

class IoError : public std::runtime_error {
 public:
  IoError(IoErrorKind kind, const std::string& text, bool auth_failed = false)
      : std::runtime_error(text), kind_(kind), auth_failed_(auth_failed) {}

  // The system's message followed by " (os error N)", as every system error is shown by the archiver.
  static IoError from_errno(int code);
  static IoError unexpected_eof() { return IoError(IoErrorKind::UnexpectedEof, "failed to fill whole buffer"); }

  IoErrorKind kind() const { return kind_; }
  int os_code() const { return os_code_; }
  // A chunk that failed authentication: wrong password or tampered data. Recognised by this flag, never by text.
  bool carries_auth_failed() const { return auth_failed_; }
  std::string text() const { return what(); }

 private:
  IoErrorKind kind_;
  bool auth_failed_ = false;
  int os_code_ = 0;
};

}  // namespace dorvex
