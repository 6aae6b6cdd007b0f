// The description of the first problem of UTF-8 that may be invalid. Validation itself is the base
// library's (base/utf8.h), one validator for the whole program; names that are not UTF-8 are escaped (name_escape.h).
#pragma once

#include <string>

#include "base/utf8.h"

namespace qv {

// "invalid utf-8 sequence of 1 bytes from index 3" or "incomplete utf-8 byte sequence from index 3".
std::string utf8_problem_text(const dorvex::Utf8Problem& problem);

}  // namespace qv
