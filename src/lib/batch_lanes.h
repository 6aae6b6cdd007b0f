// The task calls of one batch, run on a few lanes of the blocking pool instead of one blocking job each: each
// lane takes the batch's next call and runs it to its end. Many small calls then cost a handful of thread
// hand-overs, and a slow call holds only its own lane while the others go on.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "lib/task_runtime.h"

namespace qv {

// Lanes per batch. Measured on 10,000 small copies into one folder: more lanes mostly wait for each other on
// the folder's lock and on the pool, fewer leave the disk idle while a lane is in a system call.
inline constexpr std::size_t kBatchLanes = 4;

// Runs every call once, on at most `lanes` blocking jobs (never more than there are calls), in no set order.
// A call must answer for itself: what it throws ends its lane's thread as it would end any blocking job.
void run_on_lanes(TaskRuntime& runtime, std::vector<std::function<void()>> calls, std::size_t lanes = kBatchLanes);

}  // namespace qv
