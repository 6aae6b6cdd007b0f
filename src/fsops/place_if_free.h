// Putting a finished file under its name only while no entry of that name exists, also one that appears at
// the last moment: what lets a copy or a write never replace an entry nobody was asked about.
#pragma once

#include <string>

#include "base/file_system.h"

namespace qv {

// What a copy or a write does when an entry already holds its target's name: replace it, or keep it and
// put nothing there.
enum class WhenTaken { replace, keep };

// Moves `from` to `to` unless an entry named `to` exists (a dangling link counts); true when moved, false with
// `from` left where it was. The check and the move are one step on every file system: a rename that never
// replaces, else a hard link, else an exclusive create of `to` that the rename then takes over. Other
// failures throw FsError.
bool place_if_free(dorvex::FileSystem& files, const std::string& from, const std::string& to);

}  // namespace qv
