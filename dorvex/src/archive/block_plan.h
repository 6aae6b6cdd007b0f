// The block plan of a new archive: the order in which its entries are written and, for body method 2, where
// a new engine block starts and which engine compresses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/source_entry.h"
#include "dorvex/archive_progress.h"
#include "dorvex/console.h"
#include "engine/engine_spec.h"

namespace dorvex {

struct PlanItem {
  std::size_t entry_index = 0;
  EngineSpec spec;  // engine 255: the entry continues the current block; else a new block starts before it

  friend bool operator==(const PlanItem&, const PlanItem&) = default;
};

// Every entry index exactly once, in writing order.
using BlockPlan = std::vector<PlanItem>;

// Walk order, no block.
BlockPlan plan_single_blocks(std::size_t count);

// The level-5 plan: a binary block (LZMA2 lc 3 pb 2) first, then a text block (PPMd order 8, or LZMA2 lc 4 pb 0
// when a trial on a sample of at most 4 MiB shows it smaller), each ordered by order_entries. Prints one line
// per block on standard output unless quiet. entries must not be empty. Counts the files it has looked at in
// the progress's files_done and passes its checkpoint after each and between the pieces of the trials.
BlockPlan plan_blocks(const std::vector<SourceEntry>& entries, bool quiet, bool recompress, Console& console,
                      ArchiveProgress& progress);

// The LZMA2 dictionary for n bytes: the smallest power of two >= n, within 1 MiB and 128 MiB.
std::uint32_t dictionary_size(std::uint64_t n);

// The PPMd memory for n bytes: 12 n rounded up to 16, 32, 64 or 128 MiB, else 192 MiB.
std::uint32_t ppmd_memory_size(std::uint64_t n);

// "zstd 19", "LZMA2, 8 MiB dictionary", "PPMd order 8, 192 MiB".
std::string engine_text(EngineSpec spec);

}  // namespace dorvex
