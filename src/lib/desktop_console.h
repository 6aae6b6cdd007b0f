// The archiver's console in the desktop program: warnings still reach standard error, but standard input never
// counts as a terminal and never gives a line, and the environment gives no password (DORVEX_PASSWORD belongs
// to a console tool): an encrypted archive without a password ends in the password-required error, which the
// page answers by asking the user, instead of waiting on a console nobody sees.
// Thread-safe as far as the standard streams are.
#pragma once

#include "dorvex/console.h"

namespace qv {

dorvex::Console& desktop_console();

}  // namespace qv
