// Names as text. Linux names are bytes, while archive entry names and the page's names are text (UTF-8, JSON,
// JavaScript), so a name that is not UTF-8 is written through one reversible escape (README, "Names that are
// not UTF-8"): every byte that is not part of valid UTF-8, and every byte of a character that is itself an
// escape character, becomes the character U+10FF00 + byte (U+10FF80 to U+10FFFF, private use); all else is
// its own UTF-8. The escape never yields "/" or NUL, and unescaping never does either.
#pragma once

#include <string>
#include <string_view>

namespace dorvex {

// Name (or path) bytes as text: always valid UTF-8.
std::string escape_name(std::string_view bytes);

// The text back to the bytes it stands for: unescape_name(escape_name(b)) == b for all bytes b.
std::string unescape_name(std::string_view text);

}  // namespace dorvex
