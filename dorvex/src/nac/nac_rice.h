// Rice coding of prediction residuals in 2^p partitions: the search for the cheapest partitioning by an
// estimated size (never below what nac_encode_residual then writes) and the writing itself.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "bits/bit_writer.h"

namespace dorvex {

struct RicePartitioning {
  unsigned order = 0;
  std::vector<std::uint8_t> parameters;  // one per partition
  std::uint64_t bits = 0;                // estimated size of the coded residual, headers included
};

// Residual of at least one value. nullopt when a value is too large to be worth coding (only wildly
// unstable predictors produce such values; a verbatim subframe is then always cheaper).
std::optional<RicePartitioning> nac_rice_partitions(std::span<const std::int64_t> residual);

void nac_encode_residual(BitWriter& writer, std::span<const std::int64_t> residual,
                         const RicePartitioning& partitioning);

}  // namespace dorvex
