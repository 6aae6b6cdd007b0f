// fs_list and fs_stat: what lies in a folder, and what one item is. Nothing on disk is changed.
// Failures throw FsError.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/file_system.h"
#include "common/json.h"

namespace qv {

// What fs_list asks of a listing besides its entries.
struct ListingHooks {
  // Describes the folder listed, by its descriptor; the answer is the listing's "folder". Absent: no "folder".
  std::function<std::string(int folder_fd)> identify;
  // Called as the listing goes on (a name read, an entry described), from any of its threads: the file system
  // answers.
  std::function<void()> alive;
};

// Every entry of the folder in the system's order, in columns (a folder of 100,000 files is a third of the
// text of one object per entry, and quick to read):
//   {"names": [...], "dirs": [indices of folders], "sizes": [...], "mtimes": [...], "hidden": [indices],
//    "links": [indices of symbolic links], "modes": [...]}
// and "folder" where `hooks` identify it,
// with names escaped (common/name_escape.h), sizes 0 for folders, times in whole milliseconds and modes as
// the permission bits, as in FsEntry. A link is described by its target when that can be read (a link to a
// folder is among the folders) and is among the links besides. A folder that cannot be read to its end is an
// error, never a short listing. Big folders are described by several threads at once. The folder is read
// through `files`.
Json list_folder(dorvex::FileSystem& files, const std::string& path, const ListingHooks& hooks = {});

// The FsEntry of one item under `name` (a link by its target, a dangling link by itself), or null when it
// does not exist.
Json stat_item(const std::string& path, std::string_view name);

}  // namespace qv
