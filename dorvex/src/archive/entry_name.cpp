/*
 * Builds an entry name from a source path's kept components, either all of them or only the last
 * one.
 */
#include "archive/entry_name.h"

#include <vector>

#include "base/name_escape.h"

namespace dorvex {

std::string archive_entry_name(const std::filesystem::path& path, bool is_folder, NameMode name_mode) {
  std::vector<std::string> kept;
  for (const std::filesystem::path& part : path) {
    const std::string text = part.string();
    // '..' is dropped, not resolved: "/a/./b/../c" keeps a, b and c and gives "a/b/c" for the
    // whole path.
    if (text.empty() || text == "/" || text == "." || text == "..") continue;
    kept.push_back(escape_name(text));
  }
  if (kept.empty()) return {};
  if (name_mode == NameMode::whole_path) {
    std::string joined;
    for (const std::string& component : kept) joined += (joined.empty() ? "" : "/") + component;
    return joined;
  }
  if (name_mode == NameMode::last_component_of_files && is_folder) return {};
  return kept.back();
}

}  // namespace dorvex
