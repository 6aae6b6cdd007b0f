// Texts made from UTF-8 that may be invalid: the description of its first problem, and the text with every
// problem shown as U+FFFD. Validation itself is dorvex's (util/utf8.h), one validator for the whole program.
#pragma once

#include <string>
#include <string_view>

#include "util/utf8.h"

namespace qv {

// "invalid utf-8 sequence of 1 bytes from index 3" or "incomplete utf-8 byte sequence from index 3".
std::string utf8_problem_text(const dorvex::Utf8Problem& problem);

// The text with every invalid sequence (its longest start that could still have been valid) shown as U+FFFD.
std::string lossy_utf8(std::string_view text);

}  // namespace qv
