// Tidies up after processes that died while they wrote: their temporary files (temporary_name.h) stay behind
// under hidden names, and are removed the next time a file is written into the same folder.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/file_system.h"
#include "base/temporary_name.h"

namespace dorvex {

// Removes from the folder open as `folder_fd` the temporary files whose owner no longer runs: never one of a
// running process (nor any when /proc cannot tell), and nothing but regular files. A folder is looked at once a
// minute at most, known by its path `folder`, so that many files written into one folder cost one look. Failures
// are ignored, as this only tidies up. Thread-safe.
void remove_dead_temporaries(FileSystem& files, int folder_fd, std::string_view folder);
// The same for the folder that holds `path` (a path ending in "/" is that folder), opened only when it is due
// (a folder reached through a descriptor, /proc/self/fd/N, is known by where it lies); `first`, when given, is
// called with that folder before, once each time it is due.
void remove_dead_temporaries_beside(FileSystem& files, std::string_view path,
                                    const std::function<void(const std::string& folder)>& first = nullptr);

// Whether the process a temporary file names has ended: never for one of another machine, nor where /proc
// cannot tell.
bool has_ended(const TemporaryOwner& owner);

}  // namespace dorvex
