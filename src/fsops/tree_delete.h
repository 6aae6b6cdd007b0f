// Deleting a file, link or folder tree for good.
#pragma once

#include <string>

namespace qv {

// Deletes `name` inside the folder `parent`. A link is removed as a link. A folder is emptied depth first
// through descriptors opened relative to their parents, never through a link and never into a mount point
// (which is left in place and ends the delete as busy). Stops at the first error and throws FsError; what was
// deleted before stays deleted.
void delete_permanently(const std::string& parent, const std::string& name);

}  // namespace qv
