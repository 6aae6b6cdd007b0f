// What the chain holders of every hash kind share: the stored-position base and its rebase, the distance
// limits of a search, the search itself, and the hop walks. The kinds differ only in their chains, their
// hash and the candidates they walk. Internal to the library.
#pragma once

#include <cstdint>
#include <optional>

#include "hash_chain.h"
#include "hash_chain_holder.h"

namespace deflate_rebuild {

// The candidates one search examines: `first` when not 0, then the chain from `start` (0: no chain walk).
struct CandidateWalk {
  std::uint16_t first = 0;
  const HashChain* chain = nullptr;
  std::uint16_t start = 0;
};

// A searched position: its bytes, their index into the plain text, the bytes from there to the end, its
// stream position and its stored value.
struct SearchSpot {
  const std::uint8_t* bytes = nullptr;
  std::uint32_t index = 0;
  std::uint32_t remaining = 0;
  std::uint32_t position = 0;
  std::uint16_t stored = 0;

  std::uint32_t max_len() const { return remaining < max_match_length ? remaining : max_match_length; }
};

class ChainHolderBase : public HashChainHolder {
 public:
  void update_hash_with_policy(std::uint32_t length, const VellomarInput& cursor) final;

 protected:
  ChainHolderBase(const PredictorParameters& parameters, DiagnosticsOutput diagnostics);

  // The position `ahead` bytes after the cursor.
  SearchSpot spot_at(const VellomarInput& cursor, std::uint32_t ahead) const;

  MatchResult search(const CandidateWalk& walk, const SearchSpot& spot, std::uint32_t prev_len,
                     std::uint32_t max_depth) const;
  // The hop count of the target, or nothing when the walk does not reach it.
  std::optional<std::uint32_t> count_hops(const CandidateWalk& walk, const SearchSpot& spot,
                                          const DeflateTokenReference& target) const;
  // The distance of the hops-th candidate matching `length` bytes, or nothing.
  std::optional<std::uint32_t> find_hop(const CandidateWalk& walk, const SearchSpot& spot, std::uint32_t length,
                                        std::uint32_t hops) const;

  // Writes the diagnostics of a target that count_hops missed, walking `chain` from the head of
  // `hash` when there is one; throws when the text at the target's distance does not even hold the target.
  void report_missed_target(const DeflateTokenReference& target, const VellomarInput& cursor,
                            const SearchSpot& spot, const HashChain* chain, std::uint32_t hash) const;

 private:
  // Inserts n positions from index `index` of the text, the first stored as `stored`, clamped so that
  // every inserted position has the bytes its hash reads.
  virtual void insert_run(const PlainText& text, std::uint32_t index, std::uint16_t stored, std::uint32_t n) = 0;
  virtual void rebase_chains() = 0;

  std::uint16_t stored_position(std::uint32_t position) const;

  PredictorParameters parameters_;
  std::uint32_t window_size_;
  std::int64_t base_ = -8;  // stream position P is stored as P - base_
  DiagnosticsOutput diagnostics_;
};

// The number of positions a run of n from `index` may insert when each reads k bytes: the last k - 1
// positions of the text are never inserted.
std::uint32_t clamp_run(const PlainText& text, std::uint32_t index, std::uint32_t n, std::uint32_t k);

}  // namespace deflate_rebuild
