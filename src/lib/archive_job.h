// The progress, cancel and pause of one archive command. With an operation id the job's control is that id's
// entry of the operation registry, so fs_cancel and fs_pause reach this job and no other (a cancel or pause
// that came first counts), and the entry goes when the job ends. The job is cancelled too when the page that
// called it goes away (its connection closed, or the window's page was left). With a channel the page receives the job's
// figures {done, total, phase, filesDone, filesTotal}: at most every 100 ms while it runs, at each phase change,
// and once more when it has finished.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "dorvex/archive_options.h"
#include "lib/caller_watch.h"
#include "lib/command_args.h"
#include "lib/op_registry.h"

namespace qv {

// What an archive command reads of its arguments for its job: `op` and `progress`, both optional, and the
// call's caller.
struct ArchiveJobArgs {
  std::optional<std::uint32_t> op;
  std::optional<ChannelSender> progress;
  std::shared_ptr<CallerWatch> caller;

  static ArchiveJobArgs read(const CommandArgs& args);
};

// Lives on the job's thread for the length of one command's work.
class ArchiveJob {
 public:
  ArchiveJob(OpRegistry& registry, const ArchiveJobArgs& args);
  ~ArchiveJob();
  ArchiveJob(const ArchiveJob&) = delete;
  ArchiveJob& operator=(const ArchiveJob&) = delete;

  // Puts this job's cells, cancel and pause into the options of the archiver call.
  void attach(dorvex::ArchiveOptions& options) const { options.progress = progress_; }
  // Sends the last figures of a job that succeeded.
  void finish() const;

 private:
  void report(const dorvex::ArchiveProgress& cells);

  OpRegistry& registry_;
  std::optional<std::uint32_t> op_;
  std::optional<ChannelSender> channel_;
  std::shared_ptr<dorvex::ArchiveProgress> progress_;
  std::chrono::steady_clock::time_point last_sent_{};
  std::uint8_t last_phase_ = 0;
};

}  // namespace qv
