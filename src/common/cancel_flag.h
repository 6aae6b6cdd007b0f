// The cancel (and pause) of one operation: set from any thread, obeyed by the worker between pieces of work.
#pragma once

#include <memory>

#include "base/job_control.h"

namespace qv {

// Shared by whoever may cancel or pause and the worker; a cancel is never undone.
using CancelFlag = std::shared_ptr<dorvex::JobControl>;

inline bool cancelled(const CancelFlag& flag) { return flag->cancelled(); }

}  // namespace qv
