// Analyses one raw Deflate stream into its plain text and the reconstruction record from which the stream
// is rebuilt bit-exactly: parse, estimate the compressor's parameters, replay its decisions and record
// where they differ. The analysis does not rebuild to check itself; callers verify before relying on it.
//
// Every failure is a VellomarErrorInternal (a replayed chain that disagrees with the stream throws
// InternalCheckFailure); the result is complete or absent, except for a stream that goes on past the plain-text
// limit, which gives its leading blocks without a record. Runs on the calling thread, keeps nothing between
// calls; the hash chains may print their diagnostics on standard output.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "block_hook.h"
#include "deflate/deflate_block.h"
#include "reconstruction_record.h"
#include "vellomar_input.h"

namespace deflate_rebuild {

struct StreamAnalysis {
  std::vector<std::uint8_t> record;  // packed
  std::vector<DeflateBlock> blocks;
  PredictorParameters parameters;
  std::uint64_t consumed = 0;  // stream bytes the blocks occupy
  // The stream went on past the plain-text limit: the blocks and text are the ones before it, and no
  // parameters or record were worked out for them.
  bool plain_limit_reached = false;
  std::vector<std::uint8_t> plain;
};

// `stream` runs from the stream's first byte to wherever the data ends; the stream may end before. The hook is
// called after each block of each pass over the stream.
StreamAnalysis analyze_deflate_stream(std::span<const std::uint8_t> stream, std::uint64_t plain_limit,
                                      std::uint32_t max_chain_allowed, const BlockHook& after_each_block = {});

// The parameters a stream's blocks call for, with the estimators run over `plain` (the blocks' plain text).
PredictorParameters estimate_parameters(std::span<const DeflateBlock> blocks, const PlainText& plain,
                                        const BlockHook& after_each_block = {});

}  // namespace deflate_rebuild
