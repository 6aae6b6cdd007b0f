// The entry name of a source path.
#pragma once

#include <filesystem>
#include <string>

#include "dorvex/archive_options.h"

namespace dorvex {

// The path's normal components ("/", "." and ".." dropped; bytes that are not UTF-8 escaped), joined with "/" for the whole
// path, else the last one (none for a folder with last_component_of_files). Empty when no component remains.
std::string archive_entry_name(const std::filesystem::path& path, bool is_folder, NameMode name_mode);

}  // namespace dorvex
