// AuthFailed: a chunk of the encrypted body that does not authenticate (wrong password, damage, tampering,
// truncation at a chunk boundary, reordering). It travels as an IoError of kind InvalidData that carries the flag,
// which also tells whether an earlier chunk had opened with the same key: then the password is right and the
// archive is damaged.
#pragma once

#include <string_view>

#include "dorvex/io_error.h"

namespace dorvex {

inline constexpr std::string_view auth_failed_debug() { return "AuthFailed"; }
inline constexpr std::string_view auth_failed_display() { return "authentication failed"; }

inline IoError auth_failed_error(AuthFailure which = AuthFailure::first_chunk) {
  return IoError(IoErrorKind::InvalidData, std::string(auth_failed_display()), which);
}

}  // namespace dorvex
