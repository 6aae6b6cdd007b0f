// One item to archive, as the folder walk finds it, and how it is opened.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "base/unique_fd.h"

namespace dorvex {

struct SourceEntry {
  std::filesystem::path path;  // where it lies, as the user reads it
  std::string name;            // entry name: '/'-separated, relative, at most 4096 bytes; names that are
                               // not UTF-8 in their escaped form (util/name_escape.h)
  std::uint64_t mtime = 0;     // whole seconds since 1970; 0 for earlier times
  std::uint32_t mode = 0;      // the item's permission bits (mode & 0777)
  bool is_dir = false;
  // Where the walk found it: the folder its source lies in, kept open, and the '/'-separated names below that
  // folder ("" for that folder itself). Null for an entry made by hand, which is opened by its path.
  std::shared_ptr<const UniqueFd> root = nullptr;
  std::string below = "";

  friend bool operator==(const SourceEntry&, const SourceEntry&) = default;
};

// Opens the file of `entry` to read, without blocking on a FIFO: below the walk's root one name at a time and
// never through a link (util/folder_beneath.h), so that a folder swapped for a link after the walk listed it
// leads nowhere else; a folder on the way that is a link or a file now gives ENOTDIR. The descriptor, or -1 with
// errno set.
int open_source_file(const SourceEntry& entry);

}  // namespace dorvex
