#include "fsops/walk_place.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <variant>

#include "base/folder_beneath.h"

namespace qv {
namespace {

[[noreturn]] void fail_on_the_way(int error) {
  if (dorvex::is_not_a_folder_error(error)) throw FsError(FsFault::folder_replaced);
  throw FsError::system(error);
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

constexpr std::string_view kDescriptors = "/proc/self/fd/";

std::string descriptor_path(int fd) { return std::string(kDescriptors) + std::to_string(fd); }

dorvex::UniqueFd open_root(const std::string& root) {
  dorvex::UniqueFd fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd) throw FsError::system(errno);
  return fd;
}

dorvex::UniqueFd opened(std::variant<dorvex::UniqueFd, int> result) {
  if (const int* error = std::get_if<int>(&result)) fail_on_the_way(*error);
  return std::move(std::get<dorvex::UniqueFd>(result));
}

dorvex::UniqueFd open_step(int folder_fd, const std::string& name) {
  return dorvex::UniqueFd(::openat(folder_fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The folders of `names` below the root, each made where it is missing; a link or a file in the way of one is
// never followed nor replaced.
dorvex::UniqueFd make_folders(int root_fd, std::span<const std::string> names) {
  auto found = dorvex::open_folder_beneath(root_fd, names, O_PATH);
  if (auto* folder = std::get_if<dorvex::UniqueFd>(&found)) return std::move(*folder);
  if (std::get<int>(found) != ENOENT) fail_on_the_way(std::get<int>(found));
  dorvex::UniqueFd folder = opened(dorvex::open_folder_beneath(root_fd, {}, O_PATH));
  for (const std::string& name : names) {
    dorvex::UniqueFd next = open_step(folder.get(), name);
    if (!next && errno == ENOENT) {
      // made by someone else meanwhile is as good
      if (::mkdirat(folder.get(), name.c_str(), 0777) != 0 && errno != EEXIST) fail_on_the_way(errno);
      next = open_step(folder.get(), name);
    }
    if (!next) fail_on_the_way(errno);
    folder = std::move(next);
  }
  return folder;
}

// An item of a walk, named as the user reads it; where the system calls reach it is for the caller to say.
ItemPath shown_below(const std::string& root, std::span<const std::string> below) {
  ItemPath item;
  item.below_root = true;
  item.shown = root;
  for (const std::string& name : below) item.shown = joined(item.shown, name);
  return item;
}

// The root's own entries, and the root itself as a folder, need no folder opened below the root.
bool named_through_root(std::span<const std::string> below, Reach reach) {
  return below.empty() || (reach != Reach::folder && below.size() == 1);
}

// The folders of `below` opened from the root, one name at a time, and the item named through the last of them.
ItemPath reach_from(int root_fd, ItemPath item, std::span<const std::string> below, Reach reach) {
  const bool entry = reach != Reach::folder;
  const std::span<const std::string> folders = entry ? below.first(below.size() - 1) : below;
  dorvex::UniqueFd folder = reach == Reach::new_entry ? make_folders(root_fd, folders)
                                                      : opened(dorvex::open_folder_beneath(root_fd, folders, O_PATH));
  if (entry) return ItemPath::in_folder(std::move(folder), below.back(), std::move(item.shown), true);
  item.path = descriptor_path(folder.get());
  item.folder = std::make_shared<const dorvex::UniqueFd>(std::move(folder));
  return item;
}

}  // namespace

ItemPath ItemPath::plain(std::string path) {
  ItemPath item;
  item.shown = path;
  item.path = std::move(path);
  return item;
}

ItemPath ItemPath::in_folder(dorvex::UniqueFd folder, const std::string& name, std::string shown, bool below_root) {
  ItemPath item;
  item.path = joined(descriptor_path(folder.get()), name);
  item.shown = std::move(shown);
  item.folder = std::make_shared<const dorvex::UniqueFd>(std::move(folder));
  item.below_root = below_root;
  return item;
}

FsError ItemPath::shown_error(const FsError& error) const {
  const std::size_t own = path.rfind('/') + 1;
  if (error.fault() != FsFault::old_kept || folder == nullptr || error.path().compare(0, own, path, 0, own) != 0) {
    return error;
  }
  return FsError::old_kept(shown.substr(0, shown.rfind('/') + 1) + error.path().substr(own));
}

ItemPath reach_below(const std::string& root, std::span<const std::string> below, Reach reach) {
  ItemPath item = shown_below(root, below);
  // The root's own entries are named through the root, which is followed as navigated anyway.
  if (named_through_root(below, reach)) {
    item.path = item.shown;
    return item;
  }
  const dorvex::UniqueFd root_fd = open_root(root);
  return reach_from(root_fd.get(), std::move(item), below, reach);
}

ItemPath reach_below(std::shared_ptr<const dorvex::UniqueFd> root_fd, const std::string& root,
                     std::span<const std::string> below, Reach reach) {
  ItemPath item = shown_below(root, below);
  if (!named_through_root(below, reach)) return reach_from(root_fd->get(), std::move(item), below, reach);
  // the root itself as an entry is no entry of the folder open
  if (below.empty() && reach != Reach::folder) {
    item.path = item.shown;
    return item;
  }
  item.path = descriptor_path(root_fd->get());
  if (!below.empty()) item.path = joined(item.path, below.back());
  item.folder = std::move(root_fd);
  return item;
}

}  // namespace qv
