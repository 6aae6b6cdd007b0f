// Names between the core and the page. Linux names are bytes, the page's are text (JSON, JavaScript), so a
// name that is not UTF-8 travels through one reversible escape (README, "Names that are not UTF-8"): every
// byte that is not part of valid UTF-8, and every byte of a character that is itself an escape character,
// becomes the character U+10FF00 + byte (U+10FF80 to U+10FFFF, private use); all else is its own UTF-8.
// The page shows escape characters as U+FFFD and hands names back as it got them.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// Name (or path) bytes as the page's text: always valid UTF-8.
std::string escape_name(std::string_view bytes);

// The page's text back to the bytes it stands for: unescape_name(escape_name(b)) == b for all bytes b.
std::string unescape_name(std::string_view text);

}  // namespace qv
