#include "util/warning_log.h"

namespace dorvex {

void WarningLog::warn(const std::string& text) {
  console_.write_error("WARNING: " + text + "\n");
  texts_.push_back(text);
}

}  // namespace dorvex
