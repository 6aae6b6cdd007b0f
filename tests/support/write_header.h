// The raw write request's header as the page sends it.
#pragma once

#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/bridge_harness.h"
#include "support/locations.h"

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

// The base of a write over the file at `path`, as the page names it from what fs_stat says of the file.
inline Json base_named(BridgeHarness& harness, const std::filesystem::path& path) {
  const Json entry = harness.call("fs_stat", location_of(path)).json();
  return {{"size", entry.at("size")}, {"mtime", entry.at("mtime")}, {"version", entry.at("version")}};
}

}  // namespace qv::testing
