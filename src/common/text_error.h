// An exception that carries the text the user reads, byte for byte (a NUL of a name included). Each layer
// that speaks to the user directly derives its own error from it.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace qv {

class TextError : public std::exception {
 public:
  explicit TextError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

}  // namespace qv
