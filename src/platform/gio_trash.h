// The freedesktop trash through GIO. Thread-safe.
#pragma once

#include <optional>
#include <string>

namespace qv {

// Moves `path` (a link itself, never its target) to the trash of its file system. nullopt when done; else
// GIO's description of the failure. A file system without a trash is a failure, never a permanent delete.
std::optional<std::string> gio_move_to_trash(const std::string& path);

}  // namespace qv
