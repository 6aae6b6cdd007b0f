// What the core needs from the operating system beyond plain file calls: mounts, volume facts, the user's
// environment. Implemented by LinuxPlatform; tests give the core a FakePlatform.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv {

// One line of the mount table.
struct MountEntry {
  std::string mount_path;  // where it is mounted, escapes decoded
  std::string root;        // the folder of the file system that is mounted there ("/" for a whole one)
  std::string fs_type;     // with its subtype, as in "fuse.sshfs"
  std::string source;      // "/dev/sda1", "server:/export", ...
};

class Platform {
 public:
  virtual ~Platform() = default;
  // The mount table in the system's order; a later entry on the same path hides an earlier one.
  virtual std::vector<MountEntry> mounts() = 0;
  // The label of a block device ("" when it has none). Never called for network or optical mounts.
  virtual std::string volume_label(const std::string& device) = 0;
  // Whether the block device (or the disk a partition lies on) says it is removable.
  virtual bool removable_device(const std::string& device) = 0;
  // Whether a local path is a folder; never called for network mounts.
  virtual bool is_directory(const std::string& path) = 0;
  // An environment variable; nullopt when it is not set.
  virtual std::optional<std::string> env(const std::string& name) = 0;
  // The user's home folder: $HOME, else the passwd entry; nullopt when neither is known.
  virtual std::optional<std::string> home_folder() = 0;
};

}  // namespace qv
