// The body method of an archive header: how the record stream is stored after the header.
#pragma once

#include <cstdint>

namespace dorvex {

enum class BodyMethod : std::uint8_t { stored = 0, zstd_stream = 1, engine_blocks = 2 };

}  // namespace dorvex
