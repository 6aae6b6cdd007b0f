// Estimates how a stream's compressor searched for matches: its hash function, chain depth, nice length,
// lazy matching and window use, by replaying the stream's tokens against candidate match finders and keeping
// the one that needs the shortest chains. Fails with NoCompressionCandidates when no candidate explains the
// stream. Runs on the calling thread; keeps nothing between calls.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "block_hook.h"
#include "deflate/deflate_block.h"
#include "reconstruction_record.h"
#include "vellomar_input.h"

namespace deflate_rebuild {

struct CompressionLevelEstimate {
  HashAlgorithm hash_algorithm;
  std::uint32_t nice_length = 0;
  std::uint32_t max_chain = 0;
  std::optional<LazyMatch> lazy_match;
  bool full_window_matches = false;
};

// `plain` holds the stream's plain text from its start (no prefix).
CompressionLevelEstimate estimate_compression_level(std::uint32_t window_bits, std::uint32_t memory_level,
                                                    std::uint32_t min_match_length,
                                                    std::span<const DeflateBlock> blocks, const PlainText& plain,
                                                    const AddPolicy& policy, const BlockHook& after_each_block = {});

}  // namespace deflate_rebuild
