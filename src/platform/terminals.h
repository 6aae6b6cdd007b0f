// The terminals a folder is opened in, in the order they are tried: the user's own ($TERMINAL), Debian's
// x-terminal-emulator, the terminals of the common desktops (each told the folder in its own way), and
// xterm last.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qv {

// Every candidate also starts in the folder, for the terminals that open where they are started. A program
// comes once, at its first place; an empty `user_terminal` counts as unset.
std::vector<SpawnSpec> terminal_candidates(const std::optional<std::string>& user_terminal, const std::string& folder);

}  // namespace qv
