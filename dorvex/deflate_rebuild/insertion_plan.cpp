/*
 * Turns an add policy and a settled token's position and length into at most two runs of
 * positions, the plan a replayed match finder follows when it inserts into its hash chains.
 */
#include "insertion_plan.h"

namespace deflate_rebuild {
namespace {

constexpr std::uint32_t page_size = 4096;
constexpr std::uint32_t first_skipped_in_page = 4093;
constexpr std::uint32_t half_window_period = 32768;
constexpr std::uint32_t last_start_before_slide = 32507;
constexpr std::uint32_t slide_point = 32506;

// True for the last three positions of each 4096-byte page (4093, 4094 and 4095 modulo 4096),
// which InsertFirst4K leaves out.
bool at_page_end(std::uint32_t position) { return position % page_size >= first_skipped_in_page; }

}  // namespace

InsertionPlan positions_to_insert(const AddPolicy& policy, std::uint32_t position, std::uint32_t length) {
  InsertionPlan plan;
  const bool first_4k = policy.kind == AddPolicy::Kind::InsertFirst4K;
  // Tokens of length 0 or 1 insert at most their first position, so a limit or a last position
  // never applies to them.
  if (length <= 1) {
    if (!(first_4k && at_page_end(position))) plan.add(0, 1);
    return plan;
  }
  switch (policy.kind) {
    case AddPolicy::Kind::InsertAll:
      plan.add(0, length);
      break;
    case AddPolicy::Kind::InsertFirst:
      plan.add(0, length <= policy.limit ? length : 1);
      break;
    case AddPolicy::Kind::InsertFirstLast:
      if (length <= policy.limit) {
        plan.add(0, length);
      } else {
        plan.add(0, 1);
        // For length 10 over a limit of 8 this gives runs (0, 1) and (9, 1): the token's first and
        // last positions.
        plan.add(length - 1, 1);
      }
      break;
    case AddPolicy::Kind::InsertFirst4K:
      if (!at_page_end(position)) plan.add(0, 1);
      break;
    case AddPolicy::Kind::InsertFirst32K:
      plan.add(0, 1);
      // The last position too when the match reaches the point where the compressor slides its window.
      if (position % half_window_period < last_start_before_slide &&
          (position + length) % half_window_period >= slide_point) {
        // For position 32500 and length 10: 32500 is below 32507 and 32510 is at least 32506, so
        // position 32509 is inserted as well.
        plan.add(length - 1, 1);
      }
      break;
  }
  return plan;
}

}  // namespace deflate_rebuild
