// The one description of a file or folder that fs_list and fs_stat answer (FsEntry).
#pragma once

#include <sys/stat.h>

#include <string_view>

#include "common/json.h"

namespace qv {

// Whole milliseconds since 1970-01-01 UTC; 0 for times at or before 1970.
double mtime_millis(const struct timespec& mtime);

// The permission bits of a mode (07777): what a zip entry made on Unix keeps of a file.
unsigned permission_bits(const struct stat& info);

// {name, isDir, size, mtime, hidden, link, mode} in this order, and for a regular file its `version`
// (fsops/file_version.h), which a write that replaces it names as what the page read. `info` is the information
// the entry is built from (a link's target when it could be read, else the link itself); `link` says the item
// itself is a symbolic link; `mode` is the permission bits; the name escaped (common/name_escape.h).
Json write_fs_entry(std::string_view name, const struct stat& info, bool link);

}  // namespace qv
