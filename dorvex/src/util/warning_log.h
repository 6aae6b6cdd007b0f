// The warnings of one archive run, each for an item it skipped: printed at once on standard error as
// "WARNING: <text>" and kept with what they are about, so a caller can count them and tell each in its own
// words. Owned by the run; not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dorvex/console.h"
#include "dorvex/run_result.h"

namespace dorvex {

class WarningLog {
 public:
  explicit WarningLog(Console& console) : console_(console) {}
  void warn(WarningKind kind, std::string item, std::string text, int os_code = 0, std::uint64_t items_below = 0);
  std::size_t count() const { return warnings_.size(); }
  const std::vector<Warning>& warnings() const { return warnings_; }
  std::vector<std::string> texts() const;

 private:
  Console& console_;
  std::vector<Warning> warnings_;
};

}  // namespace dorvex
