// The file-system side of wildcard patterns: the existing paths that match, case-sensitively, with the
// matches of each folder in byte order of their names. A "**" component stands for any number of folders.
// Folders that cannot be listed contribute nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace dorvex {

// Nothing when the pattern is malformed.
std::optional<std::vector<std::filesystem::path>> glob_paths(std::string_view pattern);

}  // namespace dorvex
