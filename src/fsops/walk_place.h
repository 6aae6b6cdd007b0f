// Items of a walk. A copy, a move or a pack opens each item below the folder the user chose, the walk's root
// (itself reached as the user navigated, links included): one component at a time from the root's descriptor and
// never through a link below it (util/folder_beneath.h), so that an item whose folder became a link or a file
// meanwhile is refused (FsFault::folder_replaced) instead of being followed elsewhere. However deep an item lies,
// no path longer than the system takes in one call is ever formed.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "base/unique_fd.h"
#include "fsops/fs_error.h"

namespace qv {

// A file or folder as the file operations take it.
struct ItemPath {
  // What the system calls take: an absolute path. For an item deeper than the entries of its walk's root, and for
  // the file of a write once its folder is opened (fsops/write_target.h), the descriptor of the folder that holds
  // it, under /proc/self/fd, and its name: nothing above the item is looked up by name again, and the path stays
  // short.
  std::string path;
  // The whole path it has, for keys and texts; never opened.
  std::string shown;
  // The folder `path` goes through, kept open while anyone holds it; null when `path` is a plain path.
  std::shared_ptr<const dorvex::UniqueFd> folder;
  // An item of a walk: a link that holds its name is an entry of its own, never followed to write or read.
  bool below_root = false;

  static ItemPath plain(std::string path);
  // The entry `name` of the folder open as `folder`, reached through the folder's descriptor from now on.
  static ItemPath in_folder(dorvex::UniqueFd folder, const std::string& name, std::string shown, bool below_root);
  // `error` as the user is to read it: a kept copy of old content made beside this item (FsFault::old_kept) is
  // named with `shown`'s folder in place of the descriptor.
  FsError shown_error(const FsError& error) const;
};

enum class Reach {
  folder,     // a folder to enter: every component is opened as a folder
  entry,      // an entry of its folder, itself not followed: every component but the last is opened
  new_entry,  // the same, making the missing folders on the way
};

// The item that `below` names under the folder `root` (an absolute path, followed as the user navigated). No
// components: the root itself. Throws FsError: folder_replaced where a folder on the way is a link or no folder,
// else the system's error.
ItemPath reach_below(const std::string& root, std::span<const std::string> below, Reach reach);
// The same below the root open as `root_fd` (the folder at `root`): the item is reached through that very folder,
// an entry of the root too, so that nothing mounted or put at `root` since takes its place. The root itself as an
// entry (no components) is named by `root`.
ItemPath reach_below(std::shared_ptr<const dorvex::UniqueFd> root_fd, const std::string& root,
                     std::span<const std::string> below, Reach reach);

}  // namespace qv
