// Where a write or a copy puts its file: the folder that holds it, opened once when the write begins, and the
// file's name there. Every later step (the part file, a kept copy of old content, the open of a file written in
// place, the rename that puts the new file in place) goes through that folder's descriptor, never through the
// path again, so a folder on the way that is swapped for a link, or that another disk is mounted on, meanwhile
// never sends the write elsewhere.
#pragma once

#include <functional>

#include "fsops/walk_place.h"

namespace qv {

// A look at the folder opened for a write before anything is written into it (that it is the folder the page
// listed); throws to refuse the write.
using FolderCheck = std::function<void(int folder_fd)>;

// The target of a write to the file `item`, with its missing folders made, as an item reached through its
// folder's descriptor; an item of a walk reached so already stays as it is. `check_folder` looks at the folder
// opened for an item named by its path. With `through_link` a link at the name is followed to the file it leads
// to, which is then the target, in its own folder (fsops/link_target.h). Throws FsError as file_behind_link
// does, else the system's error.
ItemPath open_write_target(const ItemPath& item, bool through_link, const FolderCheck& check_folder = {});

}  // namespace qv
