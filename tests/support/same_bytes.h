// An assertion on file contents that may be megabytes long: on a difference it says where the bytes part and
// shows a few of them on each side, not the whole of both.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace qv::testing {

inline std::string bytes_at(std::string_view bytes, std::size_t at) {
  constexpr std::size_t kShown = 16;
  std::string shown;
  for (const char c : bytes.substr(std::min(at, bytes.size()), kShown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      shown += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    }
  }
  return '"' + shown + (bytes.size() > at + kShown ? "\"..." : "\"");
}

inline ::testing::AssertionResult same_bytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const auto parted = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  const auto at = static_cast<std::size_t>(parted.first - actual.begin());
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected, parting at byte " << at << ": " << bytes_at(actual, at)
                                       << " where " << bytes_at(expected, at) << " was expected";
}

}  // namespace qv::testing
