// The archive levels the user picks (0 to 255) and the writer options they stand for.
#pragma once

#include <cstdint>

namespace dorvex {

struct LevelSettings {
  std::uint32_t method = 0;  // body method: 0 stored, 1 one zstd stream, 2 engine blocks
  std::int32_t level = 0;    // zstd level of method 1; the level number itself with method 2
};

// 0 stored; 1-4 one zstd stream at zstd 1, 3, 9, 15; 5 and above engine blocks.
LevelSettings level_settings(std::uint8_t level);

}  // namespace dorvex
