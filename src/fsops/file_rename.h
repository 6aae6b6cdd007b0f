// fs_rename: one rename of a file or folder, replacing an existing target file.
#pragma once

#include <string>

#include "fsops/place_if_free.h"

namespace qv {

// True when renamed; false when source and target lie on different devices, so the caller copies and
// deletes instead. With WhenTaken::keep also false when an entry holds the target's name, which the rename
// then never replaces. Creates the target's parent folders first. Other failures throw FsError.
bool rename_item(const std::string& source, const std::string& target, WhenTaken when_taken = WhenTaken::replace);

}  // namespace qv
