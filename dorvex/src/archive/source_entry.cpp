/*
 * Opens a walked entry's file by descending from its kept root one name at a time, or by its plain
 * path for an entry made by hand.
 */
#include "archive/source_entry.h"

#include <fcntl.h>

#include <cerrno>
#include <vector>

#include "base/folder_beneath.h"

namespace dorvex {

int open_source_file(const SourceEntry& entry) {
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  if (entry.root == nullptr) return ::open(entry.path.c_str(), kFlags);
  std::vector<std::string> names;
  // The <= keeps the piece after the last slash: "a/b/f" gives a, b, f, and "" gives a single
  // empty name.
  for (std::size_t start = 0; start <= entry.below.size();) {
    const std::size_t slash = std::min(entry.below.find('/', start), entry.below.size());
    names.push_back(entry.below.substr(start, slash - start));
    start = slash + 1;
  }
  // The last name is the file; the ones before it are folders, opened as O_PATH.
  const std::string file = std::move(names.back());
  names.pop_back();
  auto folder = open_folder_beneath(entry.root->get(), names, O_PATH);
  if (const int* error = std::get_if<int>(&folder)) {
    errno = is_not_a_folder_error(*error) ? ENOTDIR : *error;
    return -1;
  }
  // O_NOFOLLOW refuses a link in the final name too.
  return ::openat(std::get<UniqueFd>(folder).get(), file.c_str(), kFlags | O_NOFOLLOW);
}

}  // namespace dorvex
