// The task calls of one batch, run on a few lanes of the blocking pool instead of one blocking job each: each
// lane takes the batch's next call and runs it to its end. Many small calls then cost a handful of thread
// hand-overs, and a slow call holds only its own lane while the others go on.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "lib/task_runtime.h"

namespace qv {

// Lanes per batch: one per logical processor, at least two and at most four. Two already keep one slow call from
// holding the rest of its batch. More lanes cost more processor time for no less wall time: 10,000 small copies
// into one folder took about 135 us of the core's time per file on two lanes, 145 on four and 190 on eight, the
// lanes mostly waiting on each other for the folder's lock.
std::size_t batch_lanes();

// Runs every call once, on at most `lanes` blocking jobs (never more than there are calls), in no set order.
// A call must answer for itself: what it throws ends the program, as from any blocking job.
void run_on_lanes(TaskRuntime& runtime, std::vector<std::function<void()>> calls, std::size_t lanes = batch_lanes());

}  // namespace qv
