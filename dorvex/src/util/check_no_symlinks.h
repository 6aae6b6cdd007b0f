// Refuses an output path that would pass through a symbolic link below its base.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvex {

// Nothing when no prefix base/c1/.../ck is a symbolic link, else "'<prefix>' is a symbolic link".
// Prefixes that do not exist or cannot be inspected are passed over; the base itself is not examined.
std::optional<std::string> check_no_symlinks(const std::filesystem::path& base,
                                             const std::vector<std::string>& components);

}  // namespace dorvex
