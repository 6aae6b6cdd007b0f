// The raw write request's header as the page sends it.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace qv::testing {

// The page's encoding of the header: every byte but letters, digits and -_.!~*'() becomes %XX.
inline std::string uri_component(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::string_view("-_.!~*'()").find(c) != std::string_view::npos) {
      out.push_back(c);
    } else {
      out += {'%', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return out;
}

}  // namespace qv::testing
