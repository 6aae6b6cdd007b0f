// What the chain holders of every hash kind share: the stored-position base and its rebase, the distance
// limits of a search, the search itself, and the hop walks. The kinds differ only in their chains, their
// hash and the candidates they walk. Internal to the library.
#pragma once

#include <cstdint>
#include <optional>

#include "chain_diagnostics.h"
#include "hash_chain.h"
#include "hash_chain_holder.h"
#include "reconstruction_record.h"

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

// A chain head the diagnostics walk: the chain and the hash of the bytes at the cursor.
struct DiagnosticHead {
  const HashChain* chain = nullptr;
  std::uint32_t hash = 0;
};

class ChainHolderBase : public HashChainHolder {
 public:
  void update_hash_with_policy(std::uint32_t length, const VellomarInput& cursor) final;
  MatchResult match_token(std::uint32_t prev_len, std::uint32_t max_depth, const VellomarInput& cursor) final;
  MatchResult match_token_next(std::uint32_t prev_len, std::uint32_t max_depth, const VellomarInput& cursor) final;
  std::uint32_t calculate_hops(const DeflateTokenReference& target, const VellomarInput& cursor) final;
  std::uint32_t hop_match(std::uint32_t length, std::uint32_t hops, const VellomarInput& cursor) final;

 protected:
  ChainHolderBase(const PredictorParameters& parameters, DiagnosticsOutput diagnostics);

 private:
  // The bytes a search at the cursor and the look-ahead one position further need.
  virtual std::uint32_t search_bytes() const = 0;
  virtual std::uint32_t look_ahead_bytes() const = 0;
  // The candidates at a spot; none when fewer bytes remain than the hashes read.
  virtual CandidateWalk candidates_at(const SearchSpot& spot) const = 0;
  // The look-ahead's candidates at the position after the cursor: the cursor's own position first when it
  // hashes alike, since the compressor would already hold it.
  virtual CandidateWalk look_ahead_candidates(const SearchSpot& next) const = 0;
  // Where the diagnostics of a missed hop target walk, if anywhere.
  virtual std::optional<DiagnosticHead> diagnostic_head(const SearchSpot& spot) const = 0;
  // Inserts n positions from index `index` of the text, the first stored as `stored`, clamped so that
  // every inserted position has the bytes its hash reads.
  virtual void insert_run(const PlainText& text, std::uint32_t index, std::uint16_t stored, std::uint32_t n) = 0;
  virtual void rebase_chains() = 0;

  // The position `ahead` bytes after the cursor.
  SearchSpot spot_at(const VellomarInput& cursor, std::uint32_t ahead) const;
  std::uint16_t stored_position(std::uint32_t position) const;

  MatchResult search(const CandidateWalk& walk, const SearchSpot& spot, std::uint32_t prev_len,
                     std::uint32_t max_depth) const;
  // Writes the diagnostics of a target that the hop count missed; throws when the text at the target's
  // distance does not even hold the target.
  void report_missed_target(const DeflateTokenReference& target, const VellomarInput& cursor,
                            const SearchSpot& spot) const;

  PredictorParameters parameters_;
  std::uint32_t window_size_;
  std::int64_t base_ = -8;  // stream position P is stored as P - base_
  DiagnosticsOutput diagnostics_;
};

// The number of positions a run of n from `index` may insert when each reads k bytes: the last k - 1
// positions of the text are never inserted.
std::uint32_t clamp_run(const PlainText& text, std::uint32_t index, std::uint32_t n, std::uint32_t k);

}  // namespace deflate_rebuild
