// The one comparison of secrets a page presents (the invoke key, the launch token, the session): its time
// depends on the length alone, never on where the first difference lies.
#pragma once

#include <sodium.h>

#include <string_view>

namespace qv {

inline bool same_secret(std::string_view presented, std::string_view expected) {
  return presented.size() == expected.size() && sodium_memcmp(presented.data(), expected.data(), expected.size()) == 0;
}

}  // namespace qv
