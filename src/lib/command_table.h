// The named commands the page may call, and how each one runs.
#pragma once

#include <span>

#include "lib/command_types.h"

namespace qv {

// Every command of the core.
std::span<const CommandRow> command_table();

}  // namespace qv
