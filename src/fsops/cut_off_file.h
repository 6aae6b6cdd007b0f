// Reaching the files a journal entry of a write in place names (fsops/in_place_journal.h): by their real paths,
// from "/" and never through a link, and the written file by what it is (fsops/file_identity.h), at its name or,
// where that name no longer leads to it or it cannot be written there, under its other names in its folder.
// Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/unique_fd.h"
#include "fsops/file_identity.h"

namespace qv {

// A file named by a real path: its folder, reached from "/" without a link on the way, and its name.
struct Placed {
  dorvex::UniqueFd folder;
  std::string name;
};

// Nothing for a path that is not a real one (relative, or with empty, "." or ".." components) or whose folder
// cannot be reached without a link.
std::optional<Placed> placed(const std::string& path);

// The file `place` names, opened with `flags` (never through a link, never waiting on a pipe).
dorvex::UniqueFd open_placed(dorvex::FileSystem& files, const Placed& place, int flags);

// The file a cut-off write was writing, as found now.
struct CutOffFile {
  dorvex::UniqueFd fd;  // open to read, and to write when `writable`; none where it was not found
  bool writable = false;
  // Its names in its folder, sorted, where it is not `writable`: those that still lead to what the crash left.
  std::vector<std::string> names;
};

// The regular file `identity` says, at `path` or under another name in the folder of `path`.
CutOffFile find_cut_off_file(dorvex::FileSystem& files, const std::string& path, const FileIdentity& identity);
// The names that the regular file `identity` says has in the folder of `path`, sorted.
std::vector<std::string> names_in_folder(dorvex::FileSystem& files, const std::string& path,
                                         const FileIdentity& identity);

}  // namespace qv
