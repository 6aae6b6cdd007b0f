// The archive levels the user picks (0 to 255) and the writer options they stand for.
#pragma once

#include <cstdint>

#include "engine/body_method.h"

namespace dorvex {

struct LevelSettings {
  BodyMethod method = BodyMethod::stored;
  std::int32_t level = 0;  // zstd level of a zstd stream; the level number itself with engine blocks
};

// 0 stored; 1-4 one zstd stream at zstd 1, 3, 9, 15; 5 and above engine blocks.
LevelSettings level_settings(std::uint8_t level);

}  // namespace dorvex
