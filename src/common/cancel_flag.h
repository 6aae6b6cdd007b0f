// The cancel flag of one operation: set from any thread, tested by the worker between pieces of work.
#pragma once

#include <atomic>
#include <memory>

namespace qv {

// Shared by whoever may cancel and the worker; never cleared once set.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

inline bool cancelled(const CancelFlag& flag) { return flag->load(std::memory_order_relaxed); }

}  // namespace qv
