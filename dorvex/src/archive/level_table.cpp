#include "archive/level_table.h"

#include <array>

namespace dorvex {

namespace {

constexpr std::array<LevelSettings, 5> kStreamLevels = {{{0, 0}, {1, 1}, {1, 3}, {1, 9}, {1, 15}}};

}  // namespace

LevelSettings level_settings(std::uint8_t level) {
  if (level < kStreamLevels.size()) return kStreamLevels[level];
  return {2, level};
}

}  // namespace dorvex
