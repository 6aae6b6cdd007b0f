// The warnings of one archive run: each is printed at once on standard error as "WARNING: <text>" and kept,
// so the caller can count them and hand their texts on. Owned by the run; not thread-safe.
#pragma once

#include <string>
#include <vector>

#include "util/console.h"

namespace dorvex {

class WarningLog {
 public:
  explicit WarningLog(Console& console) : console_(console) {}
  void warn(const std::string& text);
  std::size_t count() const { return texts_.size(); }
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  Console& console_;
  std::vector<std::string> texts_;
};

}  // namespace dorvex
