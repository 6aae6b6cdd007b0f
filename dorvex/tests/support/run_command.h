// Runs an independent tool through /bin/sh for the oracle tests and captures its standard output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dorvex::testing {

struct CommandResult {
  int exit_code = -1;
  std::vector<std::uint8_t> output;
};

CommandResult run_command(const std::string& command_line);

}  // namespace dorvex::testing
