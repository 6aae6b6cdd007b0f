/*
 * Runs the analysis of one stream: read its blocks and plain text, summarise the blocks, estimate
 * the compressor's parameters from that summary and the estimators, replay every block through a
 * TokenPredictor that pushes corrections, and pack parameters and encoded corrections into the
 * record. A stream that goes past the plain-text limit returns right after reading. Errors from
 * reading, estimation and replay get context appended and are rethrown; a max_chain above the
 * caller's allowance becomes NoCompressionCandidates.
 */
#include "stream_analysis.h"

#include <algorithm>
#include <bit>
#include <string>
#include <variant>

#include "cabac_codec.h"
#include "deflate/deflate_reader.h"
#include "estimator/add_policy_estimator.h"
#include "estimator/complevel_estimator.h"
#include "token_predictor.h"
#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

// Counts over all blocks that decide the parameters; summarize tracks the plain-text position
// across blocks so that each distance can be compared with it.
struct BlockSummary {
  std::size_t stored = 0;
  std::size_t fixed = 0;
  std::size_t literal_only = 0;
  std::size_t distance_one = 0;
  std::uint32_t largest_token_count = 0;
  std::uint32_t largest_distance = 0;
  // Stays 0xFFFFFFFF when no block holds a reference.
  std::uint32_t smallest_length = 0xFFFFFFFF;
  std::uint32_t largest_len3_distance = 0;
  bool start_reference = false;
};

// The tokens of a fixed or dynamic block; null marks a stored block, whose bytes summarize counts
// as plain text instead.
const std::vector<DeflateToken>* block_tokens(const DeflateBlock& block) {
  if (const auto* fixed = std::get_if<FixedBlock>(&block.contents)) return &fixed->tokens;
  if (const auto* dynamic = std::get_if<DynamicBlock>(&block.contents)) return &dynamic->tokens;
  return nullptr;
}

BlockSummary summarize(std::span<const DeflateBlock> blocks) {
  BlockSummary summary;
  std::uint64_t position = 0;
  for (const DeflateBlock& block : blocks) {
    const std::vector<DeflateToken>* tokens = block_tokens(block);
    if (tokens == nullptr) {
      ++summary.stored;
      position += std::get<StoredBlock>(block.contents).bytes.size();
      continue;
    }
    if (std::holds_alternative<FixedBlock>(block.contents)) ++summary.fixed;
    summary.largest_token_count = std::max(summary.largest_token_count, static_cast<std::uint32_t>(tokens->size()));
    std::uint32_t block_distance = 0;
    for (const DeflateToken& token : *tokens) {
      if (!token.is_reference()) {
        ++position;
        continue;
      }
      const DeflateTokenReference ref = token.as_reference();
      block_distance = std::max<std::uint32_t>(block_distance, ref.dist);
      summary.smallest_length = std::min(summary.smallest_length, ref.length());
      if (ref.length() == 3)
        summary.largest_len3_distance = std::max<std::uint32_t>(summary.largest_len3_distance, ref.dist);
      // A distance equal to the bytes before the token reaches the stream's first byte, as with a
      // reference at position 100 with distance 100.
      if (ref.dist == position) summary.start_reference = true;
      position += ref.length();
    }
    summary.largest_distance = std::max(summary.largest_distance, block_distance);
    // Per token block: no reference counts it literal-only, and a largest distance of 1 means
    // every reference in it has distance 1; stored blocks count as neither.
    if (block_distance == 0) ++summary.literal_only;
    if (block_distance == 1) ++summary.distance_one;
  }
  return summary;
}

TreeMode tree_mode_of(const BlockSummary& summary, std::size_t block_count) {
  // FixedOnly when every block is fixed, StoredOnly when every block is stored, else SomeFixed or
  // DynamicOnly by whether any block is fixed.
  if (summary.fixed == block_count) return TreeMode::FixedOnly;
  if (summary.stored == block_count) return TreeMode::StoredOnly;
  return summary.fixed != 0 ? TreeMode::SomeFixed : TreeMode::DynamicOnly;
}

PredictorParameters parameters_without_matches(const BlockSummary& summary, std::size_t block_count) {
  PredictorParameters p;
  // Streams without references skip every estimator and take these values; StoredOnly needs every
  // block stored, else LiteralsOnly.
  p.max_tokens = 16386;
  p.zlib_compatible = true;
  p.match_mode = summary.stored == block_count ? MatchMode::StoredOnly : MatchMode::LiteralsOnly;
  p.tree_mode = tree_mode_of(summary, block_count);
  return p;
}

}  // namespace

PredictorParameters estimate_parameters(std::span<const DeflateBlock> blocks, const PlainText& plain,
                                        const BlockHook& after_each_block) {
  const BlockSummary summary = summarize(blocks);
  const std::size_t count = blocks.size();
  // A stream that mixes stored blocks and blocks of literals is estimated like one with matches.
  if (summary.stored == count || summary.literal_only == count) {
    return parameters_without_matches(summary, count);
  }
  PredictorParameters p;
  // The smallest window covering the largest distance plus 261, capped at 15 bits: distance 1000
  // gives bit_width(1261) = 11.
  p.window_bits = std::min<std::uint32_t>(std::bit_width(summary.largest_distance + 261u), 15);
  // The largest block's token count gives a bit width clamped to 7..15, minus 6, so a level from 1
  // to 9; 16383 tokens give width 14, level 8 and max_tokens 64 * 256 - 1 = 16383.
  const std::uint32_t memory_level = std::clamp<std::uint32_t>(std::bit_width(summary.largest_token_count), 7, 15) - 6;
  p.max_tokens = static_cast<std::uint16_t>((64u << memory_level) - 1);
  p.add_policy = estimate_add_policy(blocks);
  try {
    const CompressionLevelEstimate level =
        estimate_compression_level(p.window_bits, memory_level, summary.smallest_length, blocks, plain, p.add_policy,
                                   after_each_block);
    p.hash_algorithm = level.hash_algorithm;
    p.nice_length = level.nice_length;
    p.max_chain = level.max_chain;
    p.lazy_match = level.lazy_match;
    p.full_window_matches = level.full_window_matches;
  } catch (VellomarErrorInternal& error) {
    append_error_context(error);
    throw;
  }
  // DistanceOne needs every block counted, so one stored or literal-only block makes the mode
  // Normal.
  p.match_mode = summary.distance_one == count ? MatchMode::DistanceOne : MatchMode::Normal;
  p.tree_mode = tree_mode_of(summary, count);
  p.reach_stream_start = summary.start_reference;
  p.min_match_length = summary.smallest_length;
  p.max_len3_distance = summary.largest_len3_distance;
  // Compatible unless a reference reaches the stream start, matches use the full window, or an
  // InsertAll stream has a length-3 match at distance 4096 or more.
  p.zlib_compatible = !p.reach_stream_start && !p.full_window_matches &&
                      (p.max_len3_distance < 4096 || p.add_policy.kind != AddPolicy::Kind::InsertAll);
  return p;
}

StreamAnalysis analyze_deflate_stream(std::span<const std::uint8_t> stream, std::uint64_t plain_limit,
                                      std::uint32_t max_chain_allowed, const BlockHook& after_each_block) {
  PlainText text;
  StreamAnalysis result;
  try {
    DeflateStreamRead read = read_deflate_stream(stream, text, plain_limit, after_each_block);
    result.blocks = std::move(read.blocks);
    result.consumed = read.consumed;
    result.plain_limit_reached = read.plain_limit_reached;
    // Past the limit the text read so far is returned, with parameters left at their defaults and
    // the record empty.
    if (result.plain_limit_reached) {
      result.plain = std::move(text.data);
      return result;
    }
    result.parameters = estimate_parameters(result.blocks, text, after_each_block);
  } catch (VellomarErrorInternal& error) {
    append_error_context(error);
    throw;
  }
  // Checked after estimation and before the replay, so a chain over the allowance costs no
  // prediction work.
  if (result.parameters.max_chain > max_chain_allowed) {
    throw vellomar_error(ExitCode::NoCompressionCandidates,
                         "\nmax_chain " + std::to_string(result.parameters.max_chain) +
                             ", is larger than configured max_chain_length " + std::to_string(max_chain_allowed));
  }

  CorrectionBuffer corrections;
  try {
    TokenPredictor predictor(result.parameters);
    VellomarInput cursor(text);
    for (std::size_t i = 0; i < result.blocks.size(); ++i) {
      const bool is_last = i + 1 == result.blocks.size();
      predictor.predict_block(result.blocks[i], corrections, cursor, is_last);
      // Pushes 1 when the block's last-block status disagrees with the cursor: the final block
      // leaves plain text unused, or an earlier block has already used all of it.
      corrections.push(CorrectionKind::EndOfStream, is_last != cursor.at_end() ? 1 : 0);
      call_hook(after_each_block);
    }
  } catch (VellomarErrorInternal& error) {
    append_error_context(error);
    throw;
  }
  // The corrections are encoded only after every block is replayed, then packed with the
  // parameters.
  result.record = write_reconstruction_record({result.parameters, encode_corrections(corrections)});
  result.plain = std::move(text.data);
  return result;
}

}  // namespace deflate_rebuild
