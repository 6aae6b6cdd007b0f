// Which file an entry is, beyond its name: its device and inode, and the time the file system made it, which
// nothing after its making can set. An inode number taken again by a new file comes with a new making time, and a
// file unpacked from an archive cannot be given one chosen in advance. Where the file system keeps no making time
// it is 0. Thread-safe.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t made_seconds = 0;
  std::uint32_t made_nanoseconds = 0;

  bool operator==(const FileIdentity&) const = default;
};

// What one entry of a folder is, as found without following a link.
struct FoundFile {
  FileIdentity identity;
  mode_t mode = 0;
  uid_t owner = 0;
  std::uint64_t size = 0;
};

// The file open as `fd`; nullopt when the system cannot say.
std::optional<FoundFile> found_file(int fd);
// The entry `name` of the folder open as `folder_fd`, a link itself and not where it leads; nullopt when there is
// none or the system cannot say.
std::optional<FoundFile> found_entry(int folder_fd, const char* name);

// "device:inode:seconds:nanoseconds", and back; nullopt for any other text.
std::string identity_text(const FileIdentity& identity);
std::optional<FileIdentity> parse_identity(std::string_view text);

}  // namespace qv
