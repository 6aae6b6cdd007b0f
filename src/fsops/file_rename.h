// fs_rename: one rename of a file or folder, replacing an existing target file.
#pragma once

#include <string>

namespace qv {

// True when renamed; false when source and target lie on different devices, so the caller copies and
// deletes instead. Creates the target's parent folders first. Other failures throw FsError.
bool rename_item(const std::string& source, const std::string& target);

}  // namespace qv
