// fs_list and fs_stat: what lies in a folder, and what one item is. Nothing on disk is changed.
// Failures throw FsError.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"

namespace qv {

// Every entry of the folder in the system's order, as FsEntry objects; a link is described by its target
// when that can be read. A folder that cannot be read to its end is an error, never a short listing.
Json list_folder(const std::string& path);

// The FsEntry of one item under `name` (a dangling link is described by itself), or null when it does
// not exist.
Json stat_item(const std::string& path, std::string_view name);

}  // namespace qv
