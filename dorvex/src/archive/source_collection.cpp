/*
 * Turns the writer's source names into archive entries. resolve_sources expands each name into
 * paths; collect_source_entries lstats each path, derives its entry name and hands it to
 * walk_folder, which appends to one WalkState shared by all sources. Every problem goes to the
 * shared WarningLog and skips only that item. archive_self_path gives the path the walk compares
 * against so that the archive being made is not taken in.
 */
#include "archive/source_collection.h"

#include <sys/stat.h>

#include <utility>

#include "archive/entry_name.h"
#include "archive/folder_walk.h"
#include "util/glob_paths.h"
#include "util/wildcard.h"

namespace dorvex {
namespace {

namespace fs = std::filesystem;

bool exists_or_is_link(const std::string& name) {
  struct stat info {};
  // stat follows a link, and lstat catches a dangling one, so a link to nowhere is still taken as
  // a path rather than a pattern.
  return ::stat(name.c_str(), &info) == 0 || ::lstat(name.c_str(), &info) == 0;
}

}  // namespace

std::vector<fs::path> resolve_sources(const std::vector<std::string>& names, WarningLog& warnings) {
  std::vector<fs::path> paths;
  std::vector<std::pair<std::string, std::string>> pattern_warnings;  // the pattern and its sentence
  for (const std::string& name : names) {
    // A missing name without wildcards is kept, so its "Cannot find" warning comes from
    // collect_source_entries.
    if (exists_or_is_link(name) || !has_wildcard(name)) {
      paths.emplace_back(name);
      continue;
    }
    const std::optional<std::vector<fs::path>> matches = glob_paths(name);
    if (!matches) {
      pattern_warnings.emplace_back(name, "Invalid wildcard pattern '" + name + "'");
    } else if (matches->empty()) {
      pattern_warnings.emplace_back(name, "No files match '" + name + "'");
    } else {
      paths.insert(paths.end(), matches->begin(), matches->end());
    }
  }
  // Printed after the loop, in the order of the names.
  for (auto& [pattern, text] : pattern_warnings)
    warnings.warn(WarningKind::not_found, std::move(pattern), std::move(text));
  return paths;
}

std::vector<SourceEntry> collect_source_entries(const std::vector<std::string>& names,
                                                const std::vector<std::string>& exclude, NameMode name_mode,
                                                const std::optional<fs::path>& self_path, WarningLog& warnings,
                                                const std::function<void()>& after_each_folder) {
  // Entries accumulate across sources in their order; the exclusions, the self path and the
  // callback apply to every source.
  WalkState state{{}, self_path, exclude, warnings, after_each_folder};
  for (const fs::path& path : resolve_sources(names, warnings)) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      warnings.warn(WarningKind::not_found, path.string(), "Cannot find '" + path.string() + "'");
      continue;
    }
    const bool is_folder = S_ISDIR(info.st_mode);  // lstat: a link never counts as a folder
    const std::string name = archive_entry_name(path, is_folder, name_mode);
    // A folder is walked even when its own name is empty; anything else without a name is warned
    // about and skipped.
    if (is_folder || !name.empty()) {
      walk_folder(state, path, name);
    } else {
      warnings.warn(WarningKind::no_name, path.string(), "Cannot determine a name for '" + path.string() + "'");
    }
  }
  return std::move(state.entries);
}

std::optional<fs::path> archive_self_path(const fs::path& archive_path) {
  const fs::path parent = archive_path.parent_path();
  std::error_code error;
  // Only the parent is made canonical, because fs::canonical fails for a path that does not exist
  // yet, as the archive file may not.
  const fs::path folder = fs::canonical(parent.empty() ? fs::path(".") : parent, error);
  // A path without a file name, such as "out/", gives nothing.
  if (error || !archive_path.has_filename()) return std::nullopt;
  return folder / archive_path.filename();
}

}  // namespace dorvex
