/*
 * Maps the level a user picks to a body method and the level passed to it: a table for levels 0 to
 * 4, engine blocks from 5 on.
 */
#include "dorvex/archive_options.h"

#include <array>

namespace dorvex {

namespace {

constexpr std::array<LevelSettings, 5> kStreamLevels = {{{BodyMethod::stored, 0},
                                                         {BodyMethod::zstd_stream, 1},
                                                         {BodyMethod::zstd_stream, 3},
                                                         {BodyMethod::zstd_stream, 9},
                                                         {BodyMethod::zstd_stream, 15}}};

}  // namespace

LevelSettings level_settings(std::uint8_t level) {
  // Level 3 indexes the table and gives a zstd stream at zstd 9; level 7 falls past its five rows
  // and gives engine blocks at level 7.
  if (level < kStreamLevels.size()) return kStreamLevels[level];
  return {BodyMethod::engine_blocks, level};
}

}  // namespace dorvex
