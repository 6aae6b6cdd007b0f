// How the archiver's messages name a file: its path between single quotes.
#pragma once

#include <filesystem>
#include <string>

namespace dorvex {

// "'<path>'", the path's bytes unchanged.
inline std::string in_quotes(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace dorvex
