// Folders as the tree walks (folder sizes, search, permanent delete) see them. Entries are judged without
// following links, and a folder on another file system (a mount point, bind mounts included) counts as a link:
// walks never leave the file system they started on. Nothing here blocks on a FIFO or device.
// An OpenFolder is owned by one thread at a time.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/unique_fd.h"

namespace qv {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FolderEntry {
  std::string name;
  bool real_folder = false;  // a folder on the same file system that is neither a link nor a mount point
  bool any_folder = false;   // a folder of any kind, mount points included (never a link to one)
  std::uint64_t size = 0;    // the size without following links; only when a listing asks for sizes
  FileIdentity identity;     // set for real folders
};

struct FolderListing {
  std::vector<FolderEntry> entries;  // in the system's order; what was read before a failure
  int error = 0;                     // the errno that ended reading early, 0 when complete
};

class OpenFolder {
 public:
  // Opens the folder at `path` (links on the way followed). With `expected`, a folder that is no longer the
  // one listed earlier (replaced in between) is refused as ENOENT. The errno on failure.
  static std::variant<OpenFolder, int> open(const std::string& path, std::optional<FileIdentity> expected = {});

  // Opens a real folder listed here, never through a link. The errno on failure.
  std::variant<OpenFolder, int> open_child(const FolderEntry& entry) const;

  enum class Detail { kKinds, kSizes };
  // Reads every entry but "." and "..". An entry whose information cannot be read is left out.
  // kKinds asks the system only about folders; kSizes about every entry.
  FolderListing list(Detail detail) const;

  int fd() const { return fd_.get(); }
  const FileIdentity& identity() const { return identity_; }

 private:
  OpenFolder(dorvex::UniqueFd fd, FileIdentity identity) : fd_(std::move(fd)), identity_(identity) {}
  static std::variant<OpenFolder, int> adopt(int fd, std::optional<FileIdentity> expected);

  dorvex::UniqueFd fd_;
  FileIdentity identity_;
};

// The facts of one item named relative to a folder, without following a link; the errno on failure.
std::variant<FolderEntry, int> inspect_entry(int folder_fd, const FileIdentity& folder, const std::string& name);

}  // namespace qv
