/*
 * Sets up one archive command's job. Its cancel control is the registry entry of its operation id,
 * or a fresh control when there is none, and is tied to the caller's presence. Shared progress
 * cells report to the page's channel through report, which throttles the sends; finish sends the
 * final figures. The destructor detaches the report callback before removing the operation's
 * registry entry.
 */
#include "lib/archive_job.h"

namespace qv {
namespace {

constexpr std::chrono::milliseconds kReportEvery{100};

CancelFlag job_control(OpRegistry& registry, const ArchiveJobArgs& args) {
  // With no op id, the job gets a control of its own that no registry entry reaches.
  CancelFlag control = args.op ? registry.get_cancel_flag(*args.op) : std::make_shared<dorvex::JobControl>();
  stop_when_caller_gone(args.caller, control);
  return control;
}

Json figures(const dorvex::ArchiveProgress& cells) {
  Json message = Json::object();
  message["done"] = cells.done.load(std::memory_order_relaxed);
  message["total"] = cells.total.load(std::memory_order_relaxed);
  message["phase"] = cells.phase.load(std::memory_order_relaxed);
  message["filesDone"] = cells.files_done.load(std::memory_order_relaxed);
  message["filesTotal"] = cells.files_total.load(std::memory_order_relaxed);
  return message;
}

}  // namespace

ArchiveJobArgs ArchiveJobArgs::read(const CommandArgs& args) {
  ArchiveJobArgs job;
  job.op = args.optional_op("op");
  job.progress = args.optional_channel("progress");
  job.caller = args.call().caller;
  return job;
}

ArchiveJob::ArchiveJob(OpRegistry& registry, const ArchiveJobArgs& args)
    : registry_(registry),
      op_(args.op),
      channel_(args.progress),
      progress_(std::make_shared<dorvex::ArchiveProgress>(job_control(registry, args))) {
  // The callback captures this, which is why the destructor clears it before anything else.
  if (channel_) progress_->on_report([this](const dorvex::ArchiveProgress& cells) { report(cells); });
}

ArchiveJob::~ArchiveJob() {
  progress_->on_report(nullptr);
  if (op_) registry_.remove_op(*op_);
}

void ArchiveJob::report(const dorvex::ArchiveProgress& cells) {
  const auto now = std::chrono::steady_clock::now();
  const std::uint8_t phase = cells.phase.load(std::memory_order_relaxed);
  // A send is skipped only when the phase is unchanged and less than 100 ms have passed since the
  // last one, so every phase change is sent.
  if (phase == last_phase_ && now - last_sent_ < kReportEvery) return;
  last_sent_ = now;
  last_phase_ = phase;
  channel_->send(figures(cells));
}

void ArchiveJob::finish() const {
  if (channel_) channel_->send(figures(*progress_));
}

}  // namespace qv
