// Start-up steps shared by the window program and the loopback server.
#pragma once

#include <string_view>

#include "shell/app_context.h"

namespace qv {

// Builds the application context on a short-lived thread with an 8 MiB stack and waits for it. When
// the thread cannot be created, or building fails on it, this writes one line to standard error and
// ends the process with exit code 101.
AppContext build_context_on_own_thread(const AssetTable& assets);

// Ends the process with `code` without waiting for work still running on the worker pools.
[[noreturn]] void exit_now(int code);

// "error while running Quorvastile: <description>" on standard error, then exit code 101.
[[noreturn]] void fail_running(std::string_view description);

}  // namespace qv
