// The archiver's console: standard streams, the terminal test, the password prompt and the environment.
// The library reaches the process's console only through this interface, so tests can give it a fake one.
#pragma once

#include <optional>
#include <string_view>

#include "base/secret_bytes.h"

namespace dorvex {

class Console {
 public:
  virtual ~Console() = default;
  virtual bool input_is_terminal() = 0;
  // Standard error, flushed at once (prompts and warnings).
  virtual void write_error(std::string_view text) = 0;
  // Standard output (status lines, the generated-password banner).
  virtual void write_output(std::string_view text) = 0;
  // One raw line of standard input with its line end, or nothing at the end of input; throws IoError.
  virtual std::optional<SecretBytes> read_input_line() = 0;
  // Writes the prompt and reads one line from the terminal without echo, without its line end; throws IoError.
  virtual SecretBytes read_hidden(std::string_view prompt) = 0;
  // The variable's value, or nothing when it is not set.
  virtual std::optional<SecretBytes> environment(const char* name) = 0;
};

// The process's own console (thread-safe as far as the standard streams are).
Console& system_console();

}  // namespace dorvex
