// The progress cells of the one running archive job, and the archive cancel flag.
// One set per process: every cell is an atomic read and written without a lock, so a poll may see cells
// from different moments.
#pragma once

#include <atomic>
#include <cstdint>

namespace dorvex {

struct ArchiveProgress {
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> total{0};
  std::atomic<std::uint64_t> files_done{0};
  std::atomic<std::uint64_t> files_total{0};
  std::atomic<std::uint8_t> phase{0};  // 1 scanning, 2 compressing, 3 finishing; 0 before the first archive
  std::atomic<std::uint8_t> cancel{0};

  // What every archive command does when it starts: counters and the cancel flag to 0, the phase kept.
  void reset() {
    done = 0;
    total = 0;
    files_done = 0;
    files_total = 0;
    cancel = 0;
  }
  bool cancel_requested() const { return cancel.load(std::memory_order_relaxed) != 0; }
};

ArchiveProgress& archive_progress();

// ArchiveError "Cancelled." when the archive cancel flag is set. Jobs test it between records and after every
// 256 KiB of entry data they read or write.
void throw_if_cancelled();

// How much entry data may pass between two tests of the cancel flag.
inline constexpr std::uint64_t kCancelStep = 262144;

}  // namespace dorvex
