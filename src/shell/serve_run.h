// quorvastile-serve's start-up, shared with the end-to-end tests' host (which adds test commands).
#pragma once

#include <span>

#include "lib/command_table.h"
#include "shell/local_file.h"
#include "shell/loopback_listener.h"

namespace qv {

// What the tests' host changes: slowed local files, shorter connection limits.
struct LoopbackTestSetup {
  LocalFileSource* local_files = nullptr;  // the system's own when null
  ConnectionLimits limits;
};

// Parses "--port N", builds the context, starts the server, prints its launch address and serves
// until the process is stopped.
int run_loopback(int argc, char** argv, std::span<const CommandRow> table, const LoopbackTestSetup& test = {});

}  // namespace qv
