// The one error type of the archiver's byte layers (files, compression, encryption, chunk streams).
// Only the archive writer, reader and extraction turn it into an ArchiveError.
#pragma once

#include <cstdint>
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

// Which chunk of an encrypted body failed to authenticate: the first, which a wrong password fails as well as
// damage does, or a later one, after the password had opened the first.
enum class AuthFailure : std::uint8_t { none, first_chunk, later_chunk };

class IoError : public std::runtime_error {
 public:
  IoError(IoErrorKind kind, const std::string& text, AuthFailure auth = AuthFailure::none)
      : std::runtime_error(text), kind_(kind), auth_(auth) {}

  // The system's message followed by " (os error N)", as every system error is shown by the archiver.
  static IoError from_errno(int code);
  static IoError unexpected_eof() { return IoError(IoErrorKind::UnexpectedEof, "failed to fill whole buffer"); }

  IoErrorKind kind() const { return kind_; }
  int os_code() const { return os_code_; }
  // A chunk that failed authentication: wrong password or tampered data. Recognised by this flag, never by text.
  bool carries_auth_failed() const { return auth_ != AuthFailure::none; }
  AuthFailure auth_failure() const { return auth_; }
  std::string text() const { return what(); }

 private:
  IoErrorKind kind_;
  AuthFailure auth_ = AuthFailure::none;
  int os_code_ = 0;
};

}  // namespace dorvex
