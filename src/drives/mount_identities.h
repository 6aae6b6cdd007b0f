// What a mount is, as far as the mount table and the device tables tell without touching it, and what a folder
// the page listed is: so that a command on what a panel shows can tell whether the same folder, on the same disk,
// still stands at its path.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace qv {

// Whether the mount comes from a device under /dev (a disk, a partition of one, a loop device, ...).
bool is_block_device(const MountEntry& mount);

// Another file system, another folder of one, another source or another medium in the same device is another
// mount. Each field is prefixed with its length, so no two mounts spell the same identity.
std::string mount_identity(const MountEntry& mount, Platform& platform);

// The identities of the mounts by their ids in the table, and by their paths, read again only when the table
// changed. Thread-safe.
class MountIdentities {
 public:
  // "" when the table holds no mount of that id.
  std::string of(Platform& platform, std::uint64_t mount_id);
  // The identity of the mount that holds the absolute path `path` as far as the table tells, without touching
  // it (a link on the way may lead elsewhere); "" when no mount holds it.
  std::string holding(Platform& platform, std::string_view path);

 private:
  void read_if_changed(Platform& platform);

  std::mutex mutex_;
  std::optional<std::uint64_t> version_;
  std::map<std::uint64_t, std::string> identities_;
  std::map<std::string, std::string, std::less<>> by_path_;  // the top mount on each path
};

// The identity of an open folder: its device and inode, the identity of the mount it lies on, its file handle
// where its file system gives one (which holds the inode's generation), and where the system has one
// (Platform::unique_mount_id), that mount's number that is never given to another mount. Another disk mounted at
// the same path, also on a freed device number, gives another identity. The folder is not read.
std::string folder_identity(MountIdentities& mounts, Platform& platform, int folder_fd);

}  // namespace qv
