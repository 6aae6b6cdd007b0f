// The progress cells of one archive job, with the job's cancel and pause. The job's thread writes the cells
// and passes a checkpoint between pieces of work; any thread may read the cells, each an atomic word (a reader
// may see cells from different moments), and cancel or pause the job through its control.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/job_control.h"

namespace dorvex {

class ArchiveProgress {
 public:
  ArchiveProgress() : ArchiveProgress(std::make_shared<JobControl>()) {}
  // The job obeys `control`, which others may share (an operation registry, for example).
  explicit ArchiveProgress(std::shared_ptr<JobControl> control) : control_(std::move(control)) {}
  ArchiveProgress(const ArchiveProgress&) = delete;
  ArchiveProgress& operator=(const ArchiveProgress&) = delete;

  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> total{0};
  std::atomic<std::uint64_t> files_done{0};
  std::atomic<std::uint64_t> files_total{0};
  // 1 scanning, 2 compressing, 3 finishing; 4 making the key of an encrypted archive being opened; 0 else
  std::atomic<std::uint8_t> phase{0};

  JobControl& control() const { return *control_; }

  // Called on the job's thread at every checkpoint and phase change; set before the job starts.
  void on_report(std::function<void(const ArchiveProgress&)> listener) { listener_ = std::move(listener); }
  void set_phase(std::uint8_t value);

  // Waits while the job is paused, then throws ArchiveError "Cancelled." once it is cancelled. Jobs pass it
  // between records, after every 256 KiB of entry data they read or write, and before every read of an
  // archive file.
  void checkpoint();

  // Work of the job on threads of its own (a compressor's workers) goes on while the job's thread holds, unless
  // it is ended first: while the returned guard lives, a paused job's checkpoint first runs `settle`, which ends
  // it. The checkpoints `settle` passes do not hold; it may throw to stop the job.
  class Settling {
   public:
    explicit Settling(ArchiveProgress& progress) : progress_(progress) {}
    ~Settling() { progress_.settle_ = nullptr; }
    Settling(const Settling&) = delete;
    Settling& operator=(const Settling&) = delete;

   private:
    ArchiveProgress& progress_;
  };
  [[nodiscard]] Settling settle_before_holding(std::function<void()> settle) {
    settle_ = std::move(settle);
    return Settling(*this);
  }

 private:
  void report() const {
    if (listener_) listener_(*this);
  }

  std::shared_ptr<JobControl> control_;
  std::function<void(const ArchiveProgress&)> listener_;
  std::function<void()> settle_;
  bool settling_ = false;
};

inline constexpr std::uint8_t kPhaseMakingKey = 4;

// How much entry data may pass between two checkpoints.
inline constexpr std::uint64_t kCancelStep = 262144;
// How much input a compressor may take between two checkpoints: level 5's LZMA2 takes a few tenths of a second
// over 256 KiB of text, far less over this.
inline constexpr std::uint64_t kCompressStep = 65536;

}  // namespace dorvex
