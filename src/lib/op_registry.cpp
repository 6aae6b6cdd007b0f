/*
 * Keeps one shared cancel flag per operation id under a single mutex.
 */
#include "lib/op_registry.h"

namespace qv {

CancelFlag OpRegistry::get_cancel_flag(std::uint32_t op) {
  const std::lock_guard lock(mutex_);
  CancelFlag& flag = flags_[op];
  // operator[] inserts a null flag for a new id; filling it here gives every caller of that id the
  // same JobControl.
  if (!flag) flag = std::make_shared<dorvex::JobControl>();
  return flag;
}

void OpRegistry::remove_op(std::uint32_t op) {
  const std::lock_guard lock(mutex_);
  flags_.erase(op);
}

bool OpRegistry::contains(std::uint32_t op) const {
  const std::lock_guard lock(mutex_);
  return flags_.contains(op);
}

}  // namespace qv
