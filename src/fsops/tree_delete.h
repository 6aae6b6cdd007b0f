// Deleting a file, link or folder tree for good.
#pragma once

#include <string>

namespace qv {

// Deletes `name` inside the folder `parent`. A link is removed as a link. A folder is emptied depth first
// through descriptors opened relative to their parents, never through a link and never into a mount point
// (which is left in place and ends the delete as busy). Stops at the first error and throws FsError; what was
// deleted before stays deleted.
void delete_permanently(const std::string& parent, const std::string& name);

// Removes the folder `name` inside `parent` only while it is empty, in one step of the system, so nothing that
// arrives in it meanwhile goes with it. Throws FsError: not_empty for a folder with something in it, not_found
// for anything that is no folder (a link to one included).
void remove_empty_folder(const std::string& parent, const std::string& name);

}  // namespace qv
