// The freedesktop trash through GIO. Thread-safe.
#pragma once

#include <optional>
#include <string>

#include "common/failure.h"

namespace qv {

// Moves `path` (a link itself, never its target) to the trash of its file system. nullopt when done; else why
// not, by GIO's error code: trashUnsupported for a file system without a trash (never a permanent delete), the
// file commands' kinds where the code is one of theirs, else systemError with the code's symbolic name.
std::optional<Failure> gio_move_to_trash(const std::string& path);

}  // namespace qv
