// The entry name of a source path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace dorvex {

// The path's normal components that are valid UTF-8 ("/", "." and ".." dropped): name_mode 0 joins them with "/",
// 1 takes the last, 2 takes the last for a file and nothing for a folder. Empty when no component remains.
std::string archive_entry_name(const std::filesystem::path& path, bool is_folder, std::uint8_t name_mode);

}  // namespace dorvex
