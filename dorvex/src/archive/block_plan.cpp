/*
 * Builds the plan for the engine-blocks method. Each entry is classified, the binary and text
 * groups are ordered, and each group becomes one block whose first item carries the engine spec.
 * Text blocks pick PPMd or LZMA2 by trial-compressing a sample. The sizing helpers map a group's
 * byte weight to an LZMA2 dictionary or a PPMd memory size.
 */
#include "archive/block_plan.h"

#include <bit>
#include <optional>

#include "archive/block_group.h"
#include "archive/entry_order.h"
#include "archive/text_sample.h"
#include "dorvex/io_error.h"
#include "engine/body_writer.h"

namespace dorvex {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;
constexpr std::uint8_t kPpmdOrder = 8;

struct Group {
  // Entry indices in the group, plus the saturated sum of their weights.
  std::vector<std::size_t> indices;
  std::uint64_t total = 0;
};

void append_block(BlockPlan& plan, const Group& group, EngineSpec spec) {
  for (std::size_t i = 0; i < group.indices.size(); ++i) {
    // Only the first entry opens the block; every later entry continues it.
    plan.push_back({group.indices[i], i == 0 ? spec : EngineSpec::continue_block()});
  }
}

std::optional<std::uint64_t> trial_size(std::span<const std::uint8_t> sample, EngineSpec spec,
                                        ArchiveProgress& progress) {
  try {
    // A failed trial gives no size instead of ending the plan. The callback keeps cancel and pause
    // working during the trial.
    return measure_compressed_size(sample, spec, [&] { progress.checkpoint(); });
  } catch (const IoError&) {
    return std::nullopt;
  }
}

// PPMd unless LZMA2 does strictly better on the sample; a failed trial counts for PPMd.
EngineSpec choose_text_engine(const Group& group, const std::vector<SourceEntry>& entries, ArchiveProgress& progress) {
  const EngineSpec ppmd = EngineSpec::ppmd(kPpmdOrder, ppmd_memory_size(group.total));
  const EngineSpec lzma2 = EngineSpec::lzma2(dictionary_size(group.total), 4, 0, 0);
  const std::vector<std::uint8_t> sample = collect_text_sample(group.indices, entries);
  const std::optional<std::uint64_t> ppmd_size = trial_size(sample, ppmd, progress);
  const std::optional<std::uint64_t> lzma2_size = trial_size(sample, lzma2, progress);
  // LZMA2 is chosen only when both trials succeeded and it is strictly smaller; a tie keeps PPMd.
  if (ppmd_size && lzma2_size && *lzma2_size < *ppmd_size) return lzma2;
  return ppmd;
}

}  // namespace

BlockPlan plan_single_blocks(std::size_t count) {
  BlockPlan plan;
  plan.reserve(count);
  for (std::size_t i = 0; i < count; ++i) plan.push_back({i, EngineSpec::continue_block()});
  return plan;
}

std::uint32_t dictionary_size(std::uint64_t n) {
  // For example, 3 MiB gives 4 MiB, exactly 64 MiB gives 64 MiB, and 65 MiB gives 128 MiB. The
  // cast below is safe because n is at most 64 MiB there.
  if (n <= kMiB) return kMiB;
  if (n > 64 * kMiB) return 128 * kMiB;
  return static_cast<std::uint32_t>(std::bit_ceil(n));
}

std::uint32_t ppmd_memory_size(std::uint64_t n) {
  // For example, 2 MiB wants 24 MiB and gets 32 MiB, while 11 MiB wants 132 MiB and gets 192 MiB.
  // The product saturates instead of wrapping.
  const std::uint64_t wanted = n > UINT64_MAX / 12 ? UINT64_MAX : n * 12;
  for (const std::uint64_t step : {16 * kMiB, 32 * kMiB, 64 * kMiB, 128 * kMiB}) {
    if (wanted <= step) return static_cast<std::uint32_t>(step);
  }
  return static_cast<std::uint32_t>(192 * kMiB);
}

std::string engine_text(EngineSpec spec) {
  // The size is shown in whole MiB, rounded down.
  const std::string mib = std::to_string(spec.size() >> 20);
  switch (spec.engine()) {
    case Engine::zstd:
      return "zstd " + std::to_string(spec.level());
    case Engine::lzma2:
      return "LZMA2, " + mib + " MiB dictionary";
    // Every engine other than zstd and LZMA2 is shown as PPMd.
    default:
      return "PPMd order " + std::to_string(spec.parameter1()) + ", " + mib + " MiB";
  }
}

BlockPlan plan_blocks(const std::vector<SourceEntry>& entries, bool quiet, bool recompress, Console& console,
                      ArchiveProgress& progress) {
  Group binary;
  Group text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const EntryClass found = classify_entry(entries[i], recompress);
    Group& group = found.group == BlockGroup::text ? text : binary;
    group.indices.push_back(i);
    // Saturating add, so a group with huge weights stays at the largest uint64 value instead of
    // wrapping.
    group.total = group.total > UINT64_MAX - found.weight ? UINT64_MAX : group.total + found.weight;
    // Only files are counted, which matches files_total from count_totals.
    if (!entries[i].is_dir) ++progress.files_done;
    progress.checkpoint();
  }
  order_entries(binary.indices, entries);
  order_entries(text.indices, entries);

  BlockPlan plan;
  plan.reserve(entries.size());
  // The binary block is written first. An empty group makes no block and prints no line.
  if (!binary.indices.empty()) {
    const EngineSpec spec = EngineSpec::lzma2(dictionary_size(binary.total), 3, 0, 2);
    if (!quiet) {
      console.write_output("Binary block: " + std::to_string(binary.indices.size()) + " entries, " +
                           engine_text(spec) + "\n");
    }
    append_block(plan, binary, spec);
  }
  if (!text.indices.empty()) {
    const EngineSpec spec = choose_text_engine(text, entries, progress);
    if (!quiet) {
      console.write_output("Text block:   " + std::to_string(text.indices.size()) + " files, " + engine_text(spec) +
                           "\n");
    }
    append_block(plan, text, spec);
  }
  return plan;
}

}  // namespace dorvex
