// Questions the archiver asks on its console. They are asked only when standard input is a terminal.
#pragma once

#include <optional>
#include <string_view>

#include "base/secret_bytes.h"
#include "dorvex/console.h"

namespace dorvex {

enum class OverwriteAnswer { yes, no, all, skip_all };

// Asks "<question> [Y]es, [N]o, [A]ll, [S]kip all: " until the answer is understood; nothing when standard
// input is not a terminal or yields no line.
std::optional<OverwriteAnswer> ask_overwrite(Console& console, std::string_view question);

// One line of standard input without its trailing CR and LF bytes; nothing at the end of input, on a read
// error or for a line that is not UTF-8 (which is wiped).
std::optional<SecretBytes> read_console_line(Console& console);

}  // namespace dorvex
