// The operation registry: one cancel flag (with its pause) per page-chosen operation id.
// Thread-safe; the lock is held for one map operation only.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "common/cancel_flag.h"

namespace qv {

class OpRegistry {
 public:
  // The flag of `op`, created unset when absent, so a cancel that comes before its operation still counts.
  CancelFlag get_cancel_flag(std::uint32_t op);
  // Drops the entry of `op` if there is one; workers holding the flag keep it.
  void remove_op(std::uint32_t op);
  bool contains(std::uint32_t op) const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::uint32_t, CancelFlag> flags_;
};

// Drops the registry entry of an operation when the job that used it ends.
class OpEntry {
 public:
  OpEntry(OpRegistry& registry, std::uint32_t op) : registry_(registry), op_(op) {}
  ~OpEntry() { registry_.remove_op(op_); }
  OpEntry(const OpEntry&) = delete;
  OpEntry& operator=(const OpEntry&) = delete;

 private:
  OpRegistry& registry_;
  std::uint32_t op_;
};

}  // namespace qv
