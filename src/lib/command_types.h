// What a command of the core is: its row in a command table, and the three ways a command runs.
#pragma once

#include <concepts>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/command_args.h"
#include "lib/core_context.h"
#include "lib/silent_calls.h"

namespace qv {

// The disk work of a task command, run once on the blocking pool. A job on places whose file system may not
// answer names them: the dispatcher lets it start as the state's SilentCalls allow, and its work gets the watch.
class BlockingJob {
 public:
  using WatchedWork = std::function<Reply(SilentCalls::Watch&)>;

  BlockingJob() = default;
  template <typename Work>
    requires std::is_invocable_r_v<Reply, Work&>
  BlockingJob(Work work)  // NOLINT(google-explicit-constructor): any work of no place is a job
      : work_([work = std::move(work)](SilentCalls::Watch&) mutable { return work(); }) {}
  BlockingJob(std::vector<SilentCalls::Place> places, WatchedWork work)
      : places_(std::move(places)), work_(std::move(work)) {}

  const std::vector<SilentCalls::Place>& places() const { return places_; }
  Reply operator()(SilentCalls::Watch& watch) const { return work_(watch); }
  // Outside the dispatcher, nothing watches it.
  Reply operator()() const {
    SilentCalls::Watch unwatched;
    return work_(unwatched);
  }

 private:
  std::vector<SilentCalls::Place> places_;
  WatchedWork work_;
};

// A direct command runs on the main thread and replies at once.
using DirectCommand = Reply (*)(const CoreContext& core, const CommandArgs& args);
// A task command reads its arguments on a task thread and returns its disk work; a failure there replies
// with the error before anything is touched. The call outlives its job.
using TaskCommand = BlockingJob (*)(const CoreContext& core, const CommandArgs& args);
// A waiting command reads its arguments on the main thread and hands the call's responder to whatever answers it
// later; it holds no thread meanwhile.
using WaitingCommand = void (*)(const CoreContext& core, const CommandArgs& args);

struct CommandRow {
  std::string_view name;
  DirectCommand direct;  // exactly one of the three is set
  TaskCommand task;
  WaitingCommand waiting = nullptr;
};

}  // namespace qv
