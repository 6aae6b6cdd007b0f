/*
 * Folds consecutive zeros of one kind into that kind's latest entry and keeps per-kind and total
 * nonzero counts.
 */
#include "correction_buffer.h"

#include <limits>

#include "vellomar_error.h"

namespace deflate_rebuild {

std::size_t CorrectionBuffer::index(CorrectionKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  check_internal(i < correction_kind_count, "correction kind out of range");
  return i;
}

void CorrectionBuffer::push(CorrectionKind kind, std::uint32_t value) {
  const std::size_t i = index(kind);
  if (value != 0) {
    latest_[i] = entries_.size();
    entries_.push_back({kind, false, value});
    ++nonzero_counts_[i];
    ++total_nonzero_;
    return;
  }
  // Zeros fold per kind even across other kinds' entries. A full run starts a new one, so pushes
  // 0, 0, 5, 0 of one kind give a run of 2, the value 5, and a run of 1.
  if (latest_[i] && entries_[*latest_[i]].zero_run &&
      entries_[*latest_[i]].amount < std::numeric_limits<std::uint32_t>::max()) {
    ++entries_[*latest_[i]].amount;
    return;
  }
  latest_[i] = entries_.size();
  entries_.push_back({kind, true, 1});
}

}  // namespace deflate_rebuild
