// One item to archive, as the folder walk finds it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace dorvex {

struct SourceEntry {
  std::filesystem::path path;  // where to open it
  std::string name;            // entry name: '/'-separated, relative, at most 4096 bytes; names that are
                               // not UTF-8 in their escaped form (util/name_escape.h)
  std::uint64_t mtime = 0;     // whole seconds since 1970; 0 for earlier times
  std::uint32_t mode = 0;      // the item's permission bits (mode & 0777)
  bool is_dir = false;

  friend bool operator==(const SourceEntry&, const SourceEntry&) = default;
};

}  // namespace dorvex
