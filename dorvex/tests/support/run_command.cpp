/*
 * Runs a shell command line and gathers its standard output in 64 KiB reads; it never throws, and
 * reports failure only through exit_code.
 */
#include "support/run_command.h"

#include <stdio.h>
#include <sys/wait.h>

#include <array>

namespace dorvex::testing {

CommandResult run_command(const std::string& command_line) {
  CommandResult result;
  FILE* pipe = ::popen(command_line.c_str(), "r");
  // If popen fails, exit_code stays -1 and output stays empty.
  if (pipe == nullptr) return result;
  std::array<std::uint8_t, 65536> buffer{};
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    result.output.insert(result.output.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  const int status = ::pclose(pipe);
  // A death by signal also gives -1, with the output read so far kept.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace dorvex::testing
