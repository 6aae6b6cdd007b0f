// The recursive folder walk that turns one source into entries: depth first, every folder before its contents,
// each folder's items in byte order of their names, names that are not UTF-8 escaped. Links are never followed,
// FIFOs, devices and sockets are skipped; every problem only skips the item, with a warning. Everything is
// reached from the folder the source lies in, one name at a time and never through a link below it, and so are
// the entries' files when they are read (open_source_file).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/source_entry.h"
#include "util/warning_log.h"

namespace dorvex {

struct WalkState {
  std::vector<SourceEntry> entries;
  std::optional<std::filesystem::path> self_path;  // canonical path of the archive being made: never taken in
  std::vector<std::string> exclude;                // entry-name patterns left out with everything below them
  WarningLog& warnings;
  std::function<void()> after_each_folder;  // called once each folder is listed; may throw to stop the walk
};

void walk_folder(WalkState& state, const std::filesystem::path& path, const std::string& name);

}  // namespace dorvex
