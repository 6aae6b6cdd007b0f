#pragma once
// The largest bodies a command call may carry, whichever way it comes (the loopback server, the window's
// bulk calls): JSON arguments, and a raw write piece of the size the page sends.

#include <cstdint>

#include <qv_contract/core_limits.h>

namespace qv {

inline constexpr std::uint64_t kLargestArguments = 4u << 20;
inline constexpr std::uint64_t kLargestRawBody = kWritePieceBytes;

}  // namespace qv
