/*
 * Turns an absolute path into its folder, reached from "/" by open_folder_beneath, and its last
 * name. It then looks for the written file by its identity: first at that name, opened to read and
 * write, else among the folder's entries, opened read-only. Each open adds O_NOFOLLOW, O_NONBLOCK
 * and O_CLOEXEC, with mode 0 since nothing is created.
 */
#include "fsops/cut_off_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <span>

#include "base/folder_beneath.h"
#include "base/unique_dir.h"

namespace qv {
namespace {

dorvex::UniqueFd open_in(dorvex::FileSystem& files, int folder_fd, const std::string& name, int flags) {
  // O_NONBLOCK keeps a pipe at the name from holding up the open.
  return dorvex::UniqueFd(files.open(folder_fd, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
}

bool is_the_file(const std::optional<FoundFile>& found, const FileIdentity& identity) {
  return found && S_ISREG(found->mode) && found->identity == identity;
}

std::vector<std::string> names_of(dorvex::FileSystem& files, const Placed& place, const FileIdentity& identity) {
  std::vector<std::string> names;
  // Opens the folder again as "." to get a descriptor fdopendir can list, which then owns it.
  dorvex::UniqueFd listed(::openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const dorvex::UniqueDir listing(listed ? ::fdopendir(listed.get()) : nullptr);
  if (!listing) return names;
  listed.release();  // the folder stream owns it now
  while (const dirent* entry = files.read_dir(listing.get())) {
    // Entries of unknown type are still looked at, since some file systems leave d_type unset.
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    if (is_the_file(found_entry(::dirfd(listing.get()), entry->d_name), identity)) names.emplace_back(entry->d_name);
  }
  // Sorted so that the answer does not depend on the folder's listing order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::optional<Placed> placed(const std::string& path) {
  // "/", a trailing slash or "//" give an empty component and so nothing.
  if (!path.starts_with('/')) return std::nullopt;
  std::vector<std::string> components;
  for (std::size_t start = 1;;) {
    const std::size_t end = path.find('/', start);
    std::string component = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (component.empty() || component == "." || component == "..") return std::nullopt;
    components.push_back(std::move(component));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const dorvex::UniqueFd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root) return std::nullopt;
  // All components but the last are folders reached beneath "/"; the last is the name.
  auto folder = dorvex::open_folder_beneath(root.get(), std::span(components).first(components.size() - 1), O_PATH);
  auto* opened = std::get_if<dorvex::UniqueFd>(&folder);
  if (opened == nullptr) return std::nullopt;
  return Placed{std::move(*opened), std::move(components.back())};
}

dorvex::UniqueFd open_placed(dorvex::FileSystem& files, const Placed& place, int flags) {
  return open_in(files, place.folder.get(), place.name, flags);
}

CutOffFile find_cut_off_file(dorvex::FileSystem& files, const std::string& path, const FileIdentity& identity) {
  CutOffFile found;
  const auto place = placed(path);
  if (!place) return found;
  dorvex::UniqueFd fd = open_placed(files, *place, O_RDWR);
  // No status flag but O_NONBLOCK was asked for, so clearing them all clears just that one.
  if (fd && is_the_file(found_file(fd.get()), identity) && ::fcntl(fd.get(), F_SETFL, 0) == 0) {
    found.fd = std::move(fd);
    found.writable = true;
    return found;
  }
  // Not writable at its name: the other names are gathered, and the first that still opens to the
  // same file is used, read-only.
  found.names = names_of(files, *place, identity);
  for (const std::string& name : found.names) {
    fd = open_in(files, place->folder.get(), name, O_RDONLY);
    if (fd && is_the_file(found_file(fd.get()), identity)) {
      found.fd = std::move(fd);
      break;
    }
  }
  return found;
}

std::vector<std::string> names_in_folder(dorvex::FileSystem& files, const std::string& path,
                                         const FileIdentity& identity) {
  const auto place = placed(path);
  // Empty for a path that cannot be placed.
  return place ? names_of(files, *place, identity) : std::vector<std::string>{};
}

}  // namespace qv
