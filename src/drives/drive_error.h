// The one error of the drive layer: a location that names no file or folder (a bad drive letter, a drive
// that is not there, an invalid name component, a path on no drive). It carries the text the user reads,
// which may hold any byte of the name given, NUL included.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace qv {

class DriveError : public std::exception {
 public:
  explicit DriveError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

}  // namespace qv
