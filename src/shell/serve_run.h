// quorvastile-serve's start-up, shared with the end-to-end tests' host (which adds test commands).
#pragma once

#include <span>

#include "lib/command_table.h"

namespace qv {

// Parses "--port N", builds the context, starts the server, prints its launch address and serves
// until the process is stopped.
int run_loopback(int argc, char** argv, std::span<const CommandRow> table);

}  // namespace qv
