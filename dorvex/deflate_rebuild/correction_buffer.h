// The analysis side's collection of correction values, in push order, with runs of zeros folded per kind.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "correction_kind.h"

namespace deflate_rebuild {

class CorrectionBuffer {
 public:
  struct Entry {
    CorrectionKind kind;
    bool zero_run;  // a run of `amount` zeros, else one nonzero value `amount`
    std::uint32_t amount;
  };

  // A nonzero value appends an entry; a zero extends the kind's latest entry when that is a zero run, else
  // starts a new run.
  void push(CorrectionKind kind, std::uint32_t value);

  const std::vector<Entry>& entries() const { return entries_; }
  // Whether the kind has at least one nonzero value.
  bool used(CorrectionKind kind) const { return nonzero_counts_[index(kind)] != 0; }
  std::uint32_t nonzero_count(CorrectionKind kind) const { return nonzero_counts_[index(kind)]; }
  std::uint64_t total_nonzero() const { return total_nonzero_; }

 private:
  static std::size_t index(CorrectionKind kind);

  std::vector<Entry> entries_;
  std::array<std::optional<std::size_t>, correction_kind_count> latest_{};
  std::array<std::uint32_t, correction_kind_count> nonzero_counts_{};
  std::uint64_t total_nonzero_ = 0;
};

}  // namespace deflate_rebuild
