// Which positions of a settled token a replayed match finder inserts into its hash chains, by add policy.
#pragma once

#include <array>
#include <cstdint>

#include "reconstruction_record.h"

namespace deflate_rebuild {

// `count` consecutive positions starting `offset` positions after the token's first one.
struct InsertionRun {
  std::uint32_t offset = 0;
  std::uint32_t count = 0;

  bool operator==(const InsertionRun&) const = default;
};

struct InsertionPlan {
  std::array<InsertionRun, 2> runs{};
  std::uint32_t run_count = 0;

  void add(std::uint32_t offset, std::uint32_t count) { runs[run_count++] = {offset, count}; }
};

// The runs for a token of `length` (1 for a literal) at stream position `position`. A literal inserts its
// one position under every policy but InsertFirst4K's page ends, so no position is ever inserted twice.
InsertionPlan positions_to_insert(const AddPolicy& policy, std::uint32_t position, std::uint32_t length);

}  // namespace deflate_rebuild
