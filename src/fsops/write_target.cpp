/*
 * Turns a write target named by its path into an item reached through its folder's descriptor and
 * the file's name. Missing parent folders are made first, and the folder is opened once and
 * checked before anything is written into it.
 */
#include "fsops/write_target.h"

#include <fcntl.h>

#include <cerrno>

#include "fsops/folders.h"
#include "fsops/fs_error.h"
#include "fsops/link_target.h"

namespace qv {

ItemPath open_write_target(const ItemPath& item, bool through_link, const FolderCheck& check_folder) {
  if (item.folder) return item;
  create_parent_folders(item.path);
  dorvex::UniqueFd folder(::open(parent_folder(item.path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) throw FsError::system(errno);
  if (check_folder) check_folder(folder.get());
  // The text after the last '/': "/a/b/c.txt" gives "c.txt".
  const std::string name = item.path.substr(item.path.rfind('/') + 1);
  if (through_link) {
    if (auto linked = file_behind_link(folder.get(), name)) {
      return ItemPath::in_folder(std::move(linked->folder), linked->name, std::move(linked->path), item.below_root);
    }
  }
  return ItemPath::in_folder(std::move(folder), name, item.shown, item.below_root);
}

}  // namespace qv
