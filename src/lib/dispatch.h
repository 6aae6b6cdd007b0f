// Hands a call to its command: direct commands answer before returning, task commands are spawned.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "lib/command_table.h"

namespace qv {

// Whether the name is a command of `table` (compared exactly). Must be called on the main thread.
bool dispatch_from_table(std::span<const CommandRow> table, const CoreContext& core, CommandCall& call);

// Dispatches the call, answering "Command {} not found" when no command of `table` has its name.
void dispatch_once_from_table(std::span<const CommandRow> table, const CoreContext& core, CommandCall call);

// The same for a call whose JSON arguments are still text (empty: none). A task command's arguments are parsed
// on the argument pool, so a large body delays no other command; a direct command's at once when they are as
// small as its few fields, else on the argument pool too, where the command then runs.
// Text that is not JSON answers "invalid JSON arguments for command `{}`". Must be called on the main thread.
void dispatch_json_from_table(std::span<const CommandRow> table, const CoreContext& core, CommandCall call,
                              std::string arguments);

// A call whose JSON arguments are still text, as dispatch_json_from_table takes it.
struct JsonCall {
  CommandCall call;
  std::string arguments;
};

// Dispatches each call as dispatch_json_from_table does, except that the task commands run on the batch's few
// lanes (lib/batch_lanes.h), each reading its arguments there: calls that arrive together cost a handful of
// thread hand-overs instead of two each. Must be called on the main thread.
void dispatch_json_batch_from_table(std::span<const CommandRow> table, const CoreContext& core,
                                    std::vector<JsonCall> calls);

// The same over the core's own command table.
bool dispatch_command(const CoreContext& core, CommandCall& call);

void dispatch_command_once(const CoreContext& core, CommandCall call);

}  // namespace qv
