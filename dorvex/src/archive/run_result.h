// What a successful archive run (creating or extracting) hands back: the texts of the warnings it printed,
// each for an item it skipped. Empty when nothing was left out.
#pragma once

#include <string>
#include <vector>

namespace dorvex {

struct RunResult {
  std::vector<std::string> warnings;
  bool had_warnings() const { return !warnings.empty(); }
};

}  // namespace dorvex
