// The places of commands under the watch on file systems that may not answer (lib/silent_calls.h).
#pragma once

#include <string>
#include <vector>

#include "lib/core_context.h"
#include "lib/location.h"
#include "lib/silent_calls.h"

namespace qv {

// A location as the watch knows it: as the page names it ("E:/a/b"), and the mount that holds it as far as the
// mount table tells, without touching anything (else its drive). Never fails: a location that cannot be resolved
// fails in the command's job.
SilentCalls::Place watched_place(const CoreContext& core, const Location& location);

// Looks at each of `paths`, the places of the call in their order, through its file system (never only from what
// the system keeps of it; a name that is not there, at its folder), so that a file system that does not answer
// holds the call there, where its watch tells it; then leaves the call to end however long it takes.
void settle_once_answered(SilentCalls::Watch& watch, const std::vector<std::string>& paths);

}  // namespace qv
