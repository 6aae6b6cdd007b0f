// What a successful archive run (creating or extracting) hands back: the warnings it printed, each for an
// item it skipped. Empty when nothing was left out.
#pragma once

#include <string>
#include <vector>

#include "util/warning_log.h"

namespace dorvex {

struct RunResult {
  std::vector<Warning> warnings;
  bool had_warnings() const { return !warnings.empty(); }
  // The console's sentences of the warnings, in order.
  std::vector<std::string> texts() const {
    std::vector<std::string> texts;
    for (const Warning& warning : warnings) texts.push_back(warning.text);
    return texts;
  }
};

}  // namespace dorvex
