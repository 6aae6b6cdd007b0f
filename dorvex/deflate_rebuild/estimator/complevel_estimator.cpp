/*
 * Replays every block, from the end of the plain text's prefix, through all candidate match
 * finders at once. A candidate is dropped as soon as a match lies beyond its reach, and the
 * survivor with the shallowest deepest chain walk is kept. That depth picks a row of nice length
 * and lazy settings, lazy or greedy by the add policy. For each token, candidates are updated
 * before the shared cursor advances.
 */
#include "estimator/complevel_estimator.h"

#include <array>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "estimator/estimator_chain.h"
#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

using Candidates = std::vector<std::unique_ptr<EstimatorChain>>;

void insert_into_all(Candidates& candidates, const AddPolicy& policy, const VellomarInput& cursor,
                     std::uint32_t length) {
  for (auto& candidate : candidates) candidate->update_hash(policy, cursor, length);
}

void replay_tokens(Candidates& candidates, const AddPolicy& policy, std::span<const DeflateToken> tokens,
                   VellomarInput& cursor) {
  for (const DeflateToken& token : tokens) {
    if (!token.is_reference()) {
      insert_into_all(candidates, policy, cursor, 1);
      cursor.advance(1);
      continue;
    }
    const DeflateTokenReference ref = token.as_reference();
    // Each match is judged before its own positions are inserted, so the models' chains hold only
    // earlier positions. ref.len goes in as length_minus_3.
    std::erase_if(candidates,
                  [&](const auto& candidate) { return !candidate->match_depth(ref.dist, ref.len, cursor); });
    insert_into_all(candidates, policy, cursor, ref.length());
    cursor.advance(ref.length());
  }
}

void replay_block(Candidates& candidates, const AddPolicy& policy, const DeflateBlock& block, VellomarInput& cursor) {
  if (const auto* stored = std::get_if<StoredBlock>(&block.contents)) {
    for (std::size_t i = 0; i < stored->bytes.size(); ++i) {
      insert_into_all(candidates, policy, cursor, 1);
      cursor.advance(1);
    }
  } else if (const auto* fixed = std::get_if<FixedBlock>(&block.contents)) {
    replay_tokens(candidates, policy, fixed->tokens, cursor);
  } else {
    replay_tokens(candidates, policy, std::get<DynamicBlock>(block.contents).tokens, cursor);
  }
}

struct LevelRow {
  std::uint32_t last_chain;  // the row holds chain depths up to this one
  std::uint32_t nice_length;
  std::optional<LazyMatch> lazy_match;
};

// Lazy compressors insert every position; their chain depth and lazy lengths go together as in zlib's levels.
const std::array<LevelRow, 6> lazy_rows{{{15, 16, LazyMatch{4, 4}},
                                         {31, 32, LazyMatch{8, 16}},
                                         {127, 128, LazyMatch{8, 16}},
                                         {255, 128, LazyMatch{8, 32}},
                                         {1023, 258, LazyMatch{32, 128}},
                                         {4095, 258, LazyMatch{32, 258}}}};
const std::array<LevelRow, 4> greedy_rows{
    {{3, 8, std::nullopt}, {7, 16, std::nullopt}, {31, 32, std::nullopt}, {4095, 258, std::nullopt}}};

const LevelRow& level_row(const AddPolicy& policy, std::uint32_t chain) {
  // Only InsertAll uses the lazy rows. Under InsertAll, chain 100 gives the row ending at 127
  // (nice length 128, lazy 8/16); otherwise, chain 5 gives the row ending at 7.
  const std::span<const LevelRow> rows = policy.kind == AddPolicy::Kind::InsertAll
                                             ? std::span<const LevelRow>(lazy_rows)
                                             : std::span<const LevelRow>(greedy_rows);
  for (const LevelRow& row : rows) {
    if (chain <= row.last_chain) return row;
  }
  // Deeper chains fall back to the last row.
  return rows.back();
}

}  // namespace

CompressionLevelEstimate estimate_compression_level(std::uint32_t window_bits, std::uint32_t memory_level,
                                                    std::uint32_t min_match_length,
                                                    std::span<const DeflateBlock> blocks, const PlainText& plain,
                                                    const AddPolicy& policy, const BlockHook& after_each_block) {
  Candidates candidates = make_estimator_candidates(memory_level, min_match_length);
  VellomarInput cursor(plain, plain.prefix_length);
  for (const DeflateBlock& block : blocks) {
    // Once no candidate is left, the remaining blocks are neither replayed nor followed by the
    // hook.
    if (candidates.empty()) break;
    replay_block(candidates, policy, block, cursor);
    call_hook(after_each_block);
  }
  if (candidates.empty()) throw vellomar_error(ExitCode::NoCompressionCandidates, "no candidates found");

  const EstimatorChain* chosen = candidates.front().get();
  for (const auto& candidate : candidates) {
    // Strict less-than keeps the earliest of equal candidates, so make_estimator_candidates' order
    // breaks ties.
    if (candidate->max_chain_found() < chosen->max_chain_found()) chosen = candidate.get();
  }
  const std::uint32_t chain = chosen->max_chain_found();
  // Surviving chained models stay below 4096. A Hash12Bit model reporting 0xFFFFFFFF ends up here
  // only when it is the sole candidate left.
  if (chain > 4096) {
    throw vellomar_error(ExitCode::NoCompressionCandidates, "no candidate found with reasonable chain length");
  }
  if (chain == 4096) {
    throw vellomar_error(ExitCode::NoCompressionCandidates, "max_chain_found too large: " + std::to_string(chain));
  }
  const LevelRow& row = level_row(policy, chain);
  CompressionLevelEstimate estimate;
  estimate.hash_algorithm = chosen->hash_algorithm();
  estimate.nice_length = row.nice_length;
  // A source c entries down its chain is the (c+1)th position a walk visits.
  estimate.max_chain = chain + 1;
  estimate.lazy_match = row.lazy_match;
  estimate.full_window_matches = chosen->fits_window(1u << window_bits);
  return estimate;
}

}  // namespace deflate_rebuild
