// The archiver's console in the desktop program: warnings still reach standard error and DORVEX_PASSWORD is
// still honoured, but standard input never counts as a terminal and never gives a line, so an encrypted
// archive without a password ends in the password-required error instead of waiting on a console nobody sees.
// Thread-safe as far as the standard streams are.
#pragma once

#include "dorvex/console.h"

namespace qv {

dorvex::Console& desktop_console();

}  // namespace qv
