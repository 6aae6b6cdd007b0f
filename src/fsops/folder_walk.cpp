/*
 * Opens and lists folders by descriptor, and describes each entry with statx without following
 * links or mounting automount points. Both open and open_child go through adopt, which stats the
 * new descriptor for its device and inode and refuses one that differs from the identity expected.
 * The list method reads names through a duplicate descriptor and stats each one relative to the
 * folder. From the folder's identity, entry_from then decides whether an entry is a real folder
 * that a walk may enter.
 */
#include "fsops/folder_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>

#include "base/unique_dir.h"

namespace qv {
namespace {

// O_NONBLOCK keeps an open from waiting when a FIFO or device stands at the name; O_DIRECTORY
// makes anything but a folder fail.
constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

FileIdentity identity_of(const struct statx& facts) {
  return {makedev(facts.stx_dev_major, facts.stx_dev_minor), static_cast<ino_t>(facts.stx_ino)};
}

// This is true only where the kernel fills in the mount-root attribute, shown by its bit in the
// mask. Elsewhere it answers false and leaves the device comparison in entry_from to catch a
// mount.
bool is_mount_root(const struct statx& facts) {
  return (facts.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
         (facts.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// Answers 0 or the errno. AT_SYMLINK_NOFOLLOW describes a link itself, and AT_NO_AUTOMOUNT keeps a
// look at an automount point from mounting it.
int query(int folder_fd, const char* name, int flags, unsigned mask, struct statx& facts) {
  if (::statx(folder_fd, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &facts) != 0) return errno;
  return 0;
}

// For example, a folder entry on device 8:1 under a folder on 8:1, without the mount-root
// attribute, is a real folder and keeps its identity. On device 8:2 it is only any_folder, so a
// walk counts it and never opens it.
FolderEntry entry_from(std::string name, const FileIdentity& folder, const struct statx& facts) {
  FolderEntry entry;
  entry.name = std::move(name);
  entry.any_folder = S_ISDIR(facts.stx_mode);
  const FileIdentity identity = identity_of(facts);
  entry.real_folder = entry.any_folder && identity.device == folder.device && !is_mount_root(facts);
  if (entry.real_folder) entry.identity = identity;
  entry.size = facts.stx_size;
  return entry;
}

}  // namespace

// Asks for the same facts as a kSizes listing, so the entry equals the one list would have made.
std::variant<FolderEntry, int> inspect_entry(int folder_fd, const FileIdentity& folder, const std::string& name) {
  struct statx facts {};
  if (const int error = query(folder_fd, name.c_str(), 0, STATX_TYPE | STATX_INO | STATX_SIZE, facts)) return error;
  return entry_from(name, folder, facts);
}

// raw_fd is the result of open or openat; when it is below zero, errno still holds that call's
// failure, so it is read before anything else runs.
std::variant<OpenFolder, int> OpenFolder::adopt(int raw_fd, std::optional<FileIdentity> expected) {
  if (raw_fd < 0) return errno;
  // Owning the descriptor from here on closes it on every early return below.
  dorvex::UniqueFd fd(raw_fd);
  struct statx facts {};
  // AT_EMPTY_PATH with an empty name stats the descriptor itself, so the identity is that of what
  // was actually opened.
  if (const int error = query(fd.get(), "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, facts)) return error;
  const FileIdentity identity = identity_of(facts);
  // A mismatch means the name now leads somewhere other than when it was listed; ENOENT treats it
  // as gone.
  if (expected && *expected != identity) return ENOENT;
  return OpenFolder(std::move(fd), identity);
}

std::variant<OpenFolder, int> OpenFolder::open(const std::string& path, std::optional<FileIdentity> expected) {
  return adopt(::open(path.c_str(), kFolderOpenFlags), expected);
}

std::variant<OpenFolder, int> OpenFolder::open_child(const FolderEntry& entry) const {
  // Mount points, links and non-folders are refused before any open, so a walk never leaves its
  // file system.
  if (!entry.real_folder) return ENOTDIR;
  // O_NOFOLLOW refuses a link put at the name after listing; the identity check refuses a
  // different folder put there.
  return adopt(::openat(fd_.get(), entry.name.c_str(), kFolderOpenFlags | O_NOFOLLOW), entry.identity);
}

FolderListing OpenFolder::list(Detail detail) const {
  FolderListing listing;
  // fdopendir takes over the descriptor it is given, so it gets a copy of ours.
  const int copy = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    listing.error = errno;
    return listing;
  }
  const dorvex::UniqueDir dir(::fdopendir(copy));
  // When fdopendir fails it has not taken the copy, so the copy is closed here.
  if (!dir) {
    listing.error = errno;
    ::close(copy);
    return listing;
  }
  ::rewinddir(dir.get());
  for (;;) {
    // readdir answers null both at the end and on failure; only errno, cleared here, tells them
    // apart, so error stays 0 for a complete listing.
    errno = 0;
    const struct dirent* item = ::readdir(dir.get());
    if (item == nullptr) {
      listing.error = errno;
      return listing;
    }
    const char* name = item->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    // DT_UNKNOWN comes from file systems that do not fill d_type; such an entry might be a folder,
    // so kKinds asks about it too.
    const bool maybe_folder = item->d_type == DT_DIR || item->d_type == DT_UNKNOWN;
    if (detail == Detail::kKinds && !maybe_folder) {
      // A non-folder in a kKinds listing costs no system call: it gets no identity and size 0.
      listing.entries.push_back(FolderEntry{name, false, false, 0, {}});
      continue;
    }
    struct statx facts {};
    const unsigned mask = detail == Detail::kSizes ? STATX_TYPE | STATX_INO | STATX_SIZE : STATX_TYPE | STATX_INO;
    // AT_STATX_DONT_SYNC lets a network file system answer from what it has cached.
    if (query(fd_.get(), name, AT_STATX_DONT_SYNC, mask, facts) != 0) continue;  // an unreadable entry is left out
    listing.entries.push_back(entry_from(name, identity_, facts));
  }
}

}  // namespace qv
