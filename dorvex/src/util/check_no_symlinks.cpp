/*
 * Walks base/c1, then base/c1/c2 and so on with lstat, so each link is seen as itself rather than
 * followed, and stops at the first prefix that is a symbolic link.
 */
#include "util/check_no_symlinks.h"

#include <sys/stat.h>

namespace dorvex {

std::optional<std::string> check_no_symlinks(const std::filesystem::path& base,
                                             const std::vector<std::string>& components) {
  std::filesystem::path path = base;
  for (const std::string& component : components) {
    path /= component;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return "'" + path.string() + "' is a symbolic link";
  }
  return std::nullopt;
}

}  // namespace dorvex
