// Big command replies to the window are sent gzip-compressed: the web view reads a scheme response in
// small pieces, so its time grows with the bytes, and a page can inflate gzip natively.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The gzip stream (RFC 1952) of `data` at zlib's fastest level.
std::string gzip_text(std::string_view data);

}  // namespace qv
