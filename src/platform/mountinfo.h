// Parses the text of /proc/self/mountinfo.
#pragma once

#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace qv {

// Lines that cannot be read are skipped; octal escapes (\040 and the like) are decoded.
std::vector<MountEntry> parse_mountinfo(std::string_view text);

}  // namespace qv
