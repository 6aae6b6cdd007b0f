// Creating folders with every missing level above them (fs_mkdir, and the targets of writes, copies and
// renames). Failures throw FsError; levels made before a failure stay.
#pragma once

#include <sys/types.h>

#include <string>

namespace qv {

// An existing folder, also one made meanwhile by someone else, is no error; a file in its place is EEXIST.
void create_folders(const std::string& path);

// Gives the folder at `path` the permission bits of `mode` (& 0777); a link in its place is not followed.
void set_folder_mode(const std::string& path, mode_t mode);

// Creates the folder that holds `path`. `path` is absolute.
void create_parent_folders(const std::string& path);

// The folder that holds `path` ("/" for "/a"); "/" for "/" itself.
std::string parent_folder(const std::string& path);

}  // namespace qv
