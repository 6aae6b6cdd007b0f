// Turns a Deflate stream into its plain text and a reconstruction record when the compressor's parameters
// are known: the stream is read, every block is predicted with those parameters and its corrections are
// recorded, as the analysis does once it has estimated them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "correction_buffer.h"
#include "deflate/deflate_block.h"
#include "reconstruction_record.h"

namespace deflate_rebuild::testing {

struct RecordedStream {
  std::vector<std::uint8_t> plain;
  std::vector<DeflateBlock> blocks;
  std::uint64_t consumed = 0;  // stream bytes the blocks occupy
  CorrectionBuffer corrections;
  std::vector<std::uint8_t> record;  // packed
};

RecordedStream record_with_parameters(std::span<const std::uint8_t> stream, const PredictorParameters& parameters);

// The parameters of a stream without matches, as the analysis fixes them (max_tokens is 16386 there).
PredictorParameters parameters_without_matches(MatchMode mode, TreeMode tree_mode, std::uint16_t max_tokens = 16386);

// The parameters zlib compresses with at `level` 1 to 9 with memLevel 8 and windowBits 15.
PredictorParameters zlib_parameters(int level);

}  // namespace deflate_rebuild::testing
