// Handing work to the desktop: opening with the default program, web links, command lines, a terminal.
// None of them waits for what it starts.
#pragma once

#include "lib/command_types.h"

namespace qv {

BlockingJob sys_open(const CoreContext& core, const CommandArgs& args);
BlockingJob sys_open_url(const CoreContext& core, const CommandArgs& args);
BlockingJob sys_run(const CoreContext& core, const CommandArgs& args);
BlockingJob sys_terminal(const CoreContext& core, const CommandArgs& args);

// Whether a web link may go to the browser: "http://" or "https://" (lower case) and no white space or quote.
bool is_openable_url(std::string_view url);

}  // namespace qv
