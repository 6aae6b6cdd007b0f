/*
 * Reports each warning on the console at once and keeps it, in arrival order, for counting and
 * reporting later.
 */
#include "util/warning_log.h"

namespace dorvex {

void WarningLog::warn(WarningKind kind, std::string item, std::string text, int os_code, std::uint64_t items_below) {
  // The console line is built from text before the next statement moves text into the record.
  console_.write_error("WARNING: " + text + "\n");
  warnings_.push_back({kind, std::move(item), os_code, std::move(text), items_below});
}

std::vector<std::string> WarningLog::texts() const {
  std::vector<std::string> texts;
  for (const Warning& warning : warnings_) texts.push_back(warning.text);
  return texts;
}

}  // namespace dorvex
