// A file as it was at one moment: which file it is (its device and inode) and its status change time, which the
// system moves on with every change of its content, its names or its attributes, and which no call can set.
// fs_stat shows it to the page, which names it again as the base of a write that replaces the file: the same
// version is the very file the page read, unchanged since, also where another file with its size and time took
// its place. Thread-safe.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

struct FileVersion {
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t changed_seconds = 0;
  std::uint32_t changed_nanoseconds = 0;

  bool operator==(const FileVersion&) const = default;
};

FileVersion version_of(const struct stat& info);

// "device:inode:seconds:nanoseconds", and back; nullopt for any other text.
std::string version_text(const FileVersion& version);
std::optional<FileVersion> parse_version(std::string_view text);

}  // namespace qv
