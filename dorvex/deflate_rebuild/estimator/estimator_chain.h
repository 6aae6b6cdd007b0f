// Candidate models of a compressor's match finder, replayed over a stream's tokens by the compression-level
// estimation. Each model inserts positions into its own tables the way one hash function and add policy
// would, and judges whether each match of the stream could have been found and how deep in the chain.
// A model serves one estimation on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hash_algorithm.h"
#include "reconstruction_record.h"
#include "vellomar_input.h"

namespace deflate_rebuild {

class EstimatorChain {
 public:
  virtual ~EstimatorChain() = default;
  // Inserts the positions of one token of `length` at the cursor, as `policy` says.
  virtual void update_hash(const AddPolicy& policy, const VellomarInput& cursor, std::uint32_t length) = 0;
  // Whether this compressor could have found a match at `distance` from the cursor; records its depth.
  virtual bool match_depth(std::uint16_t distance, std::uint8_t length_minus_3, const VellomarInput& cursor) = 0;
  // The deepest chain walk the matches so far needed.
  virtual std::uint32_t max_chain_found() const = 0;
  // Whether the matches seen reach the edge of a window of `window_size` bytes.
  virtual bool fits_window(std::uint32_t window_size) const = 0;
  virtual HashAlgorithm hash_algorithm() const = 0;
};

// The candidates for streams whose shortest match is `min_match_length`, in order of preference.
std::vector<std::unique_ptr<EstimatorChain>> make_estimator_candidates(std::uint32_t memory_level,
                                                                       std::uint32_t min_match_length);

}  // namespace deflate_rebuild
