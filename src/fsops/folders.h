// Creating folders with every missing level above them (fs_mkdir, and the targets of writes, copies and
// renames). Failures throw FsError; levels made before a failure stay.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/file_system.h"

namespace qv {

// An existing folder, also one made meanwhile by someone else, is no error; a file in its place is EEXIST.
void create_folders(const std::string& path);

// Gives the folder at `path` the modification time `mtime_ms` (milliseconds since 1970) and the permission bits
// of `mode` (& 0777), each when given: the time first, as the mode may shut the folder to its opening. A link in
// its place is not followed. The mode is set through `files`; a file system that cannot change modes leaves it.
void set_folder_state(dorvex::FileSystem& files, const std::string& path, std::optional<mode_t> mode,
                      std::optional<std::uint64_t> mtime_ms);

// Creates the folder that holds `path`. `path` is absolute.
void create_parent_folders(const std::string& path);

// The folder that holds `path` ("/" for "/a"); "/" for "/" itself.
std::string parent_folder(const std::string& path);

// `folder` with every link and descriptor on the way resolved. Throws FsError.
std::string resolved_folder(const std::string& folder);
// The real path of `path`: its folder resolved, its own name kept, so that a link there is never followed.
// Throws FsError.
std::string real_place(const std::string& path);

}  // namespace qv
