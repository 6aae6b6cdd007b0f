// Folders reached below another one without ever going through a symbolic link: how a walk (a copy, a move, a
// pack) opens each item below the folder it started from, however deep it lies, and refuses one whose folder was
// swapped for a link meanwhile instead of following it elsewhere. Thread-safe.
#pragma once

#include <span>
#include <string>
#include <variant>

#include "base/unique_fd.h"

namespace dorvex {

// Opens the folder that `components` name below the folder open as `root_fd`, each entered as a folder and never
// through a link. `mode` is O_PATH or O_RDONLY (O_DIRECTORY and O_CLOEXEC are added) for the last one; the
// folders on the way are opened with O_PATH, so one that may be entered but not read is no obstacle. Where the
// kernel has openat2 (Linux 5.6 on), one call with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS per run of components
// that fits in one path; else one openat with O_NOFOLLOW per component. Components are names: not empty, no "/",
// never "." or "..". No components: a new descriptor of the root folder itself. The errno on failure; a
// component that is a link or no folder gives ELOOP or ENOTDIR.
std::variant<UniqueFd, int> open_folder_beneath(int root_fd, std::span<const std::string> components, int mode);

// The same, one openat with O_NOFOLLOW per component, whatever the kernel offers: what open_folder_beneath falls
// back to.
std::variant<UniqueFd, int> open_folder_stepwise(int root_fd, std::span<const std::string> components, int mode);

// Whether the errno of the two above says that a component is a link or no folder.
bool is_not_a_folder_error(int error);

}  // namespace dorvex
