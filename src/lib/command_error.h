// A command's own failure, carrying the text the user reads.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace qv {

class CommandError : public std::exception {
 public:
  explicit CommandError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

}  // namespace qv
