// Parsing JSON arguments that may hold a password. The parser copies every string it reads into buffers of its
// own (the token it is reading, the raw text of that token) and frees them without wiping; here every block of the
// C++ heap freed on this thread while it parses is overwritten with zeros first, the stack it used is wiped after
// it, and so are the text and the vector registers it went through (the next first call of a library function
// would save them on the stack). The program's operator new and delete are replaced for this (wiping_parse.cpp):
// they take memory from malloc and give it back to free, and wipe only inside such a parse.
#pragma once

#include <string>

#include "common/json.h"

namespace qv {

// The parsed value (discarded when the text is not JSON); `text` is wiped over its whole capacity.
Json parse_wiping(std::string& text);

}  // namespace qv
