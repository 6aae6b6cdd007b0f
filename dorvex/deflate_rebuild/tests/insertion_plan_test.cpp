// The add policies' rows: which positions of a token the chains receive.
#include "insertion_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace deflate_rebuild {
namespace {

using Policy = AddPolicy::Kind;

// Copies only the first run_count entries of plan.runs, so slots past the runs in use never take
// part in the comparison.
std::vector<InsertionRun> runs(const InsertionPlan& plan) {
  return {plan.runs.begin(), plan.runs.begin() + plan.run_count};
}

TEST(InsertionPlan, PolicyRows) {
  struct Case {
    AddPolicy policy;
    std::uint32_t position;
    std::uint32_t length;
    std::vector<InsertionRun> expected;
  };
  // Each expected run is an offset within the token and a count. InsertFirst and InsertFirstLast
  // insert every position of a token no longer than their limit. The 4K rows give nothing at 4093,
  // 4094 and 2 * 4096 + 4095, and the first position at 4092 and 4096. The 32K rows repeat after
  // 32768 positions, so 32500 and 32768 + 32500 agree.
  const Case cases[] = {
      {{Policy::InsertAll, 0}, 100, 7, {{0, 7}}},
      {{Policy::InsertFirst, 5}, 100, 5, {{0, 5}}},
      {{Policy::InsertFirst, 5}, 100, 6, {{0, 1}}},
      {{Policy::InsertFirstLast, 5}, 100, 5, {{0, 5}}},
      {{Policy::InsertFirstLast, 5}, 100, 6, {{0, 1}, {5, 1}}},
      // A literal inserts its position even where the limit is below 1: never the same position twice.
      {{Policy::InsertFirstLast, 0}, 100, 1, {{0, 1}}},
      {{Policy::InsertFirst4K, 0}, 4092, 10, {{0, 1}}},
      {{Policy::InsertFirst4K, 0}, 4093, 10, {}},
      {{Policy::InsertFirst4K, 0}, 4094, 1, {}},
      {{Policy::InsertFirst4K, 0}, 2 * 4096 + 4095, 3, {}},
      {{Policy::InsertFirst4K, 0}, 4096, 1, {{0, 1}}},
      {{Policy::InsertFirst32K, 0}, 32500, 10, {{0, 1}, {9, 1}}},
      {{Policy::InsertFirst32K, 0}, 32490, 10, {{0, 1}}},
      {{Policy::InsertFirst32K, 0}, 32507, 10, {{0, 1}}},
      {{Policy::InsertFirst32K, 0}, 32768 + 32500, 10, {{0, 1}, {9, 1}}},
      {{Policy::InsertFirst32K, 0}, 32505, 1, {{0, 1}}},
  };
  // The policy kind prints as its integer, so a failing row is identified by its kind, limit,
  // position and length.
  for (const auto& c : cases) {
    SCOPED_TRACE("policy " + std::to_string(static_cast<int>(c.policy.kind)) + " limit " +
                 std::to_string(c.policy.limit) + " at " + std::to_string(c.position) + " length " +
                 std::to_string(c.length));
    EXPECT_EQ(runs(positions_to_insert(c.policy, c.position, c.length)), c.expected);
  }
}

}  // namespace
}  // namespace deflate_rebuild
