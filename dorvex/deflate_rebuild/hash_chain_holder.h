// What a replayed match finder offers: its hash chains over the plain text, its match search with the lazy
// look one position ahead, and hop counts between chain candidates. The holder of each hash kind is made by
// new_hash_chain_holder (chain_holder_kinds.h).
//
// The analysis and the rebuild of a stream each run one holder over the same plain text in the same order,
// so every rule here decides which bytes a rebuilt stream contains. Failures are thrown as
// VellomarErrorInternal; a chain found inconsistent (possible only with damaged data) throws
// InternalCheckFailure. A holder belongs to one stream on one thread.
#pragma once

#include <cstdint>
#include <string>

#include "deflate/deflate_block.h"
#include "vellomar_input.h"

namespace deflate_rebuild {

inline constexpr std::uint32_t max_match_length = 258;

struct MatchResult {
  enum class Kind : std::uint8_t { Success = 0, NoInput = 1, NoMoreMatchesFound = 2 };
  Kind kind = Kind::NoMoreMatchesFound;
  DeflateTokenReference reference;  // Success only

  bool found() const { return kind == Kind::Success; }
  // "Success(DeflateTokenReference { len: 2, dist: 7 })", "NoInput" or "NoMoreMatchesFound".
  std::string debug_form() const;
};

class HashChainHolder {
 public:
  virtual ~HashChainHolder() = default;

  // Inserts the positions of a settled token that the add policy names; the cursor is on the token's first
  // byte, `length` is 1 for a literal.
  virtual void update_hash_with_policy(std::uint32_t length, const VellomarInput& cursor) = 0;

  // The best match at the cursor longer than prev_len, after at most max_depth candidates (0: no limit);
  // among equally long matches the nearest.
  virtual MatchResult match_token(std::uint32_t prev_len, std::uint32_t max_depth, const VellomarInput& cursor) = 0;

  // The same search one position ahead, as the compressor sees it after inserting the cursor's position.
  virtual MatchResult match_token_next(std::uint32_t prev_len, std::uint32_t max_depth,
                                       const VellomarInput& cursor) = 0;

  // Analysis side: how many candidates up to and including the target's distance match at least as long
  // as the target. Fails with InvalidDeflate or MatchNotFound.
  virtual std::uint32_t calculate_hops(const DeflateTokenReference& target, const VellomarInput& cursor) = 0;

  // Rebuild side: the distance of the hops-th candidate matching at least `length` bytes; gives back the
  // target's distance for the count calculate_hops answered. Fails with RecompressFailed.
  virtual std::uint32_t hop_match(std::uint32_t length, std::uint32_t hops, const VellomarInput& cursor) = 0;
};

}  // namespace deflate_rebuild
