// The drive table: drive letter to root folder, as the last complete enumeration found them.
// Thread-safe; the lock is held for one look-up or one refill and never across system calls.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// One present drive: "C" is "/", further letters are user-visible mounts.
struct DriveInfo {
  std::string id;     // one letter
  std::string root;   // the mount path
  std::string label;  // may be empty
  std::string kind;   // "removable", "fixed", "network", "cdrom" or "ram"
};

// A file or folder named by its drive and the components below the drive's root.
struct DriveLocation {
  std::string drive;
  std::vector<std::string> path;
  bool operator==(const DriveLocation&) const = default;
};

class DriveTable {
 public:
  std::optional<std::string> root_of(const std::string& id) const;
  bool empty() const;
  void replace(const std::vector<DriveInfo>& drives);
  // The drive whose root is the longest prefix of `path` (followed by "/" or the end), with the rest of
  // the path as components; nullopt when no drive holds it.
  std::optional<DriveLocation> locate(std::string_view path) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> roots_;
};

}  // namespace qv
