// From the writer's source names (paths or wildcard patterns) to the entries of the new archive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/source_entry.h"
#include "dorvex/archive_options.h"
#include "util/warning_log.h"

namespace dorvex {

// Each name as a path when it exists (or exists as a link), else its wildcard matches, else the name anyway.
// The warnings of refused or matchless patterns are printed after all names are resolved.
std::vector<std::filesystem::path> resolve_sources(const std::vector<std::string>& names, WarningLog& warnings);

// Resolves the names and walks every source in order, calling `after_each_folder` (a job's checkpoint, which
// may throw to stop the walk) once each folder is listed.
std::vector<SourceEntry> collect_source_entries(const std::vector<std::string>& names,
                                                const std::vector<std::string>& exclude, NameMode name_mode,
                                                const std::optional<std::filesystem::path>& self_path,
                                                WarningLog& warnings,
                                                const std::function<void()>& after_each_folder = {});

// The canonical form of the archive's folder (the current folder when it has none) joined with its file name;
// nothing when it cannot be formed.
std::optional<std::filesystem::path> archive_self_path(const std::filesystem::path& archive_path);

}  // namespace dorvex
