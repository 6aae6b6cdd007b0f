/*
 * Expands a wildcard pattern against the file system: glob_paths splits it on '/' into non-empty
 * components, and Expander walks them depth-first from "/" or the current folder. A literal
 * component is only checked for existence, and a wildcard one is matched against the folder's
 * sorted listing. A "**" component tries the rest of the pattern at the folder and at every real
 * subfolder below it.
 */
#include "util/glob_paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "base/unique_dir.h"
#include "util/wildcard.h"

namespace dorvex {
namespace {

namespace fs = std::filesystem;

struct Component {
  std::string text;
  std::optional<WildcardPattern> pattern;  // absent for a literal component
  bool any_folders = false;
};

std::vector<std::string> sorted_names(const fs::path& folder) {
  std::vector<std::string> names;
  const UniqueDir dir(::opendir(folder.empty() ? "." : folder.c_str()));
  if (!dir) return names;
  while (const dirent* item = ::readdir(dir.get())) {
    const std::string_view name = item->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool exists_here(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool is_folder(const fs::path& path, bool follow_links) {
  struct stat info {};
  const int result = follow_links ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  return result == 0 && S_ISDIR(info.st_mode);
}

class Expander {
 public:
  explicit Expander(std::vector<Component> components) : components_(std::move(components)) {}

  void expand(const fs::path& base, std::size_t index) {
    if (index == components_.size()) {
      // An empty base means nothing has been consumed yet, as for "**" at the current folder, and
      // that folder is not reported as a match.
      if (!base.empty()) matches_.push_back(base);
      return;
    }
    const Component& component = components_[index];
    const bool last = index + 1 == components_.size();
    if (component.any_folders) {
      expand_below(base, index);
    } else if (!component.pattern) {
      const fs::path path = base / component.text;
      // Inner components must be folders, with links followed; the last one need only exist, and
      // lstat also counts a dangling link.
      if (last ? exists_here(path) : is_folder(path, true)) expand(path, index + 1);
    } else {
      for (const std::string& name : sorted_names(base)) {
        if (!component.pattern->matches(name, false)) continue;
        const fs::path path = base / name;
        if (last || is_folder(path, true)) expand(path, index + 1);
      }
    }
  }

  std::vector<fs::path> take() { return std::move(matches_); }

 private:
  // Links to folders are not entered here, so a cycle of links cannot make the walk endless.
  void expand_below(const fs::path& folder, std::size_t index) {
    expand(folder, index + 1);
    for (const std::string& name : sorted_names(folder)) {
      const fs::path path = folder / name;
      if (is_folder(path, false)) expand_below(path, index);
    }
  }

  std::vector<Component> components_;
  std::vector<fs::path> matches_;
};

}  // namespace

std::optional<std::vector<fs::path>> glob_paths(std::string_view pattern) {
  // The whole pattern is compiled once only to reject a malformed one; the compiled form is not
  // used.
  if (!WildcardPattern::compile(pattern)) return std::nullopt;
  std::vector<Component> components;
  std::size_t start = 0;
  while (start <= pattern.size()) {
    // find gives npos when no slash is left; clamping it to size makes the last component run to
    // the end, and start then passes size, which ends the loop.
    const std::size_t slash = std::min(pattern.find('/', start), pattern.size());
    const std::string_view text = pattern.substr(start, slash - start);
    if (!text.empty()) {
      Component component{std::string(text), std::nullopt, text == "**"};
      if (!component.any_folders && has_wildcard(text)) component.pattern = WildcardPattern::compile(text);
      if (!component.any_folders && has_wildcard(text) && !component.pattern) return std::nullopt;
      components.push_back(std::move(component));
    }
    start = slash + 1;
  }
  Expander expander(std::move(components));
  expander.expand(pattern.starts_with('/') ? fs::path("/") : fs::path(), 0);
  return expander.take();
}

}  // namespace dorvex
