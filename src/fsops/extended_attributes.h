// Extended attributes (ACLs, security labels, desktop metadata such as user.xdg.origin.url) carried over to the
// new file that replaces an old one.
#pragma once

#include <string>

namespace qv {

// Gives the file open as `fd` exactly the extended attributes of the file at `path` (not followed if a link):
// the ones it lacks are set, the ones the old file lacks are removed. False as soon as one cannot be read, set
// or removed; the file's attributes are then partly changed.
bool take_extended_attributes(const std::string& path, int fd);

}  // namespace qv
