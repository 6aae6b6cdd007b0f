// The drive table: drive letter to drive, as the last listing found them and as far as the mount table still
// holds them. A drive keeps its letter while it stays mounted; a new one takes the first free letter.
// Thread-safe; the lock is held for one look-up, check or refill and never across system calls.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "drives/mount_identities.h"
#include "drives/mount_probes.h"
#include "platform/platform.h"

namespace qv {

// One present drive: "C" is "/", further letters are user-visible mounts.
struct DriveInfo {
  std::string id;      // one letter
  std::string root;    // the mount path
  std::string label;   // may be empty
  std::string kind;    // "removable", "fixed", "network", "cdrom" or "ram"
  // What the letter stands for, from the mount table and the disk's sequence number: another disk on the same
  // letter, path or device number has another identity. Empty when the mount table has no "/".
  std::string identity;
};

// A file or folder named by its drive and the components below the drive's root.
struct DriveLocation {
  std::string drive;
  std::vector<std::string> path;
  bool operator==(const DriveLocation&) const = default;
};

class DriveTable {
 public:
  std::optional<DriveInfo> drive(const std::string& id) const;
  std::optional<std::string> root_of(const std::string& id) const;
  // Takes the present drives, "/" first and the others in mount-path order, their ids not yet set: a drive
  // of the table keeps its letter, the others take the first free letters from D on. Answers them in letter
  // order. `mount_version` is the mount table's version the listing was made from.
  std::vector<DriveInfo> refill(std::vector<DriveInfo> present, std::uint64_t mount_version);
  // Whether the table was last checked against the mount table of this version.
  bool checked_at(std::uint64_t mount_version) const;
  // Drops the drives whose mount is gone or hidden by another, given the identity of the top mount on each path,
  // which frees their letters. An empty mount table (one that could not be read) drops nothing.
  void keep_mounted(const std::map<std::string, std::string>& top_mounts, std::uint64_t mount_version);
  // The drive whose root is the longest prefix of `path` (followed by "/" or the end), with the rest of
  // the path as components; nullopt when no drive holds it.
  std::optional<DriveLocation> locate(std::string_view path) const;
  MountProbes& probes() { return probes_; }
  MountIdentities& mount_identities() { return mount_identities_; }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, DriveInfo> drives_;
  std::optional<std::uint64_t> mount_version_;
  MountProbes probes_;
  MountIdentities mount_identities_;
};

}  // namespace qv
