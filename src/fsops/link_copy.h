// A symbolic link copied as a link: the copy holds the same target text, whatever that leads to (a file, a
// folder, nothing), as `cp -a` copies it. What it leads to is never read, copied or entered.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>

#include "base/file_system.h"
#include "fsops/place_if_free.h"

namespace qv {

// Makes `target` a link with the target text of the link `source` (`own` its information, not followed), with
// the link's own times, creating the target's parent folders. With WhenTaken::keep an entry of that name is
// never replaced and the answer is false; otherwise a taken name is replaced in one rename. Faults: same_file
// when the target is the source itself or the file the source leads to; else the system's error.
bool copy_link(dorvex::FileSystem& files, const std::string& source, const struct stat& own, const std::string& target,
               WhenTaken when_taken);

// The target text of the symbolic link at `path`, as it is stored (never followed). Throws FsError: EINVAL when
// `path` is not a link, else the system's error.
std::string read_link_text(const std::string& path);

// Puts a new link with the target text `text` at `target`, whose parent folders exist: with WhenTaken::keep only
// while the name is free (false when it is taken), otherwise through a part file renamed over whatever holds the
// name. `stamp` gives the new link its times before it takes the name. Throws FsError with the system's error.
bool place_link(dorvex::FileSystem& files, const std::string& text, const std::string& target, WhenTaken when_taken,
                const std::function<void(const std::string&)>& stamp);

}  // namespace qv
