// One item to archive, as the folder walk finds it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace dorvex {

struct SourceEntry {
  std::filesystem::path path;  // where to open it
  std::string name;            // entry name: '/'-separated UTF-8, relative, at most 4096 bytes
  std::uint64_t mtime = 0;     // whole seconds since 1970; 0 for earlier times
  std::uint32_t mode = 0;      // 0644, 0444 when the owner cannot write, 0755 for a folder
  bool is_dir = false;

  friend bool operator==(const SourceEntry&, const SourceEntry&) = default;
};

}  // namespace dorvex
