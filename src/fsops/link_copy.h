// A symbolic link copied as a link: the copy holds the same target text, whatever that leads to (a file, a
// folder, nothing), as `cp -a` copies it. What it leads to is never read, copied or entered.
#pragma once

#include <sys/stat.h>

#include <string>

#include "fsops/place_if_free.h"
#include "util/file_system.h"

namespace qv {

// Makes `target` a link with the target text of the link `source` (`own` its information, not followed), with
// the link's own times, creating the target's parent folders. With WhenTaken::keep an entry of that name is
// never replaced and the answer is false; otherwise a taken name is replaced in one rename. Faults: same_file
// when the target is the source itself or the file the source leads to; else the system's error.
bool copy_link(dorvex::FileSystem& files, const std::string& source, const struct stat& own, const std::string& target,
               WhenTaken when_taken);

}  // namespace qv
