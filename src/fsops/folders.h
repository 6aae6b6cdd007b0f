// Creating folders with every missing level above them (fs_mkdir, and the targets of writes, copies and
// renames). Failures throw FsError; levels made before a failure stay.
#pragma once

#include <string>

namespace qv {

// An existing folder, also one made meanwhile by someone else, is no error; a file in its place is EEXIST.
void create_folders(const std::string& path);

// Creates the folder that holds `path`. `path` is absolute.
void create_parent_folders(const std::string& path);

// The folder that holds `path` ("/" for "/a"); "/" for "/" itself.
std::string parent_folder(const std::string& path);

}  // namespace qv
