// What a command of the core is: its row in a command table, and the two ways a command runs.
#pragma once

#include <functional>
#include <string_view>

#include "lib/command_args.h"
#include "lib/core_context.h"

namespace qv {

// The disk work of a task command, run once on the blocking pool.
using BlockingJob = std::function<Reply()>;

// A direct command runs on the main thread and replies at once.
using DirectCommand = Reply (*)(const CoreContext& core, const CommandArgs& args);
// A task command reads its arguments on a task thread and returns its disk work; a failure there replies
// with the error before anything is touched. The call outlives its job.
using TaskCommand = BlockingJob (*)(const CoreContext& core, const CommandArgs& args);

struct CommandRow {
  std::string_view name;
  DirectCommand direct;  // exactly one of the two is set
  TaskCommand task;
};

}  // namespace qv
