/*
 * Implements the process console on the standard streams. Errors go to standard error through raw
 * writes, output goes to standard output through stdio with a flush, lines come from standard
 * input byte by byte, and environment values come from getenv. read_hidden combines these: it
 * writes its prompt on standard error, turns echo off through EchoOff for exactly one line read,
 * and then writes the newline that the user's unechoed Enter did not show. system_console hands
 * out one function-local instance to every caller.
 */
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dorvex/console.h"
#include "dorvex/io_error.h"

namespace dorvex {
namespace {

// Loops because write may take only part of the text. An EINTR retries the same bytes, and any
// other error drops the rest without reporting it.
void write_fd(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // a console that cannot be written to has nobody to tell
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Byte by byte, so nothing beyond the line is taken from standard input and no copy of it escapes wiping.
std::optional<SecretBytes> read_line_from(int fd) {
  SecretBytes line;
  line.reserve(128);
  for (;;) {
    std::uint8_t byte = 0;
    const ssize_t got = ::read(fd, &byte, 1);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw IoError::from_errno(errno);
    }
    // End of input ends the line without a newline. If it comes before any byte, the caller gets
    // nothing rather than an empty line.
    if (got == 0) break;
    line.push_back(byte);
    if (byte == '\n') break;
  }
  if (line.empty()) return std::nullopt;
  return line;
}

// Restores the terminal's echo however the read ends.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) throw IoError::from_errno(errno);
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH applies the change once pending output is written and discards input that was
    // typed but not yet read, so type-ahead is not taken as part of the secret.
    if (::tcsetattr(fd_, TCSAFLUSH, &quiet) != 0) throw IoError::from_errno(errno);
  }
  // Any error from restoring is ignored, since a destructor cannot report it.
  ~EchoOff() { ::tcsetattr(fd_, TCSAFLUSH, &saved_); }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  int fd_;
  termios saved_{};
};

class SystemConsole final : public Console {
 public:
  bool input_is_terminal() override { return ::isatty(STDIN_FILENO) == 1; }
  void write_error(std::string_view text) override { write_fd(STDERR_FILENO, text); }
  void write_output(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  std::optional<SecretBytes> read_input_line() override { return read_line_from(STDIN_FILENO); }
  SecretBytes read_hidden(std::string_view prompt) override {
    write_error(prompt);
    std::optional<SecretBytes> line;
    {
      // The block closes before the newline is written, so echo is back on whether the read
      // returns or throws.
      const EchoOff echo_off(STDIN_FILENO);
      line = read_line_from(STDIN_FILENO);
    }
    write_error("\n");
    // End of input gives an empty secret. Otherwise every trailing line ending is stripped, so
    // "pw\r\n" becomes "pw".
    if (!line) return {};
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
    return std::move(*line);
  }
  std::optional<SecretBytes> environment(const char* name) override {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return secret_from(value);
  }
};

}  // namespace

Console& system_console() {
  static SystemConsole console;
  return console;
}

}  // namespace dorvex
