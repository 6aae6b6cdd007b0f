#include "drives/mount_identities.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>

namespace qv {
namespace {

// The folder's file handle as hex digits, "" where its file system gives none. It holds the inode's generation,
// which a fresh file system of the same kind draws anew: another stick of the same name mounted at the same
// path, with the freed device number and root inode of the one before, has another handle.
std::string file_handle_text(int folder_fd) {
  alignas(file_handle) std::array<unsigned char, sizeof(file_handle) + MAX_HANDLE_SZ> buffer{};
  auto* handle = reinterpret_cast<file_handle*>(buffer.data());
  handle->handle_bytes = MAX_HANDLE_SZ;
  int mount_id = 0;
  if (::name_to_handle_at(folder_fd, "", handle, &mount_id, AT_EMPTY_PATH) != 0) return "";
  const unsigned char* bytes = buffer.data() + sizeof(file_handle);
  std::string text = std::to_string(handle->handle_type) + ":";
  for (unsigned i = 0; i < handle->handle_bytes; ++i) {
    std::array<char, 3> digits{};
    std::snprintf(digits.data(), digits.size(), "%02x", bytes[i]);
    text += digits.data();
  }
  return text;
}

}  // namespace

bool is_block_device(const MountEntry& m) { return m.source.starts_with("/dev/"); }

std::string mount_identity(const MountEntry& m, Platform& platform) {
  // The device number alone is not enough: the system gives a freed one to the next mount, and a swapped card
  // is the same device; its disk's sequence number tells them apart.
  const std::string sequence = is_block_device(m) ? platform.disk_sequence(m.source) : "";
  std::string identity;
  for (const std::string* field : {&m.device, &sequence, &m.source, &m.root, &m.mount_path}) {
    if (!identity.empty()) identity.push_back(' ');
    identity += std::to_string(field->size()) + ":" + *field;
  }
  return identity;
}

void MountIdentities::read_if_changed(Platform& platform) {
  const std::uint64_t version = platform.mount_table_version();
  if (version_ == version) return;
  identities_.clear();
  by_path_.clear();
  for (const MountEntry& mount : platform.mounts()) {
    std::string identity = mount_identity(mount, platform);
    // a later mount on the same path hides the earlier one
    by_path_[mount.mount_path] = identity;
    identities_[mount.id] = std::move(identity);
  }
  version_ = version;
}

std::string MountIdentities::of(Platform& platform, std::uint64_t mount_id) {
  const std::lock_guard lock(mutex_);
  read_if_changed(platform);
  const auto found = identities_.find(mount_id);
  return found == identities_.end() ? "" : found->second;
}

std::string MountIdentities::holding(Platform& platform, std::string_view path) {
  const std::lock_guard lock(mutex_);
  read_if_changed(platform);
  // the mount paths that lead to `path` are its folders, from the deepest up
  for (std::string_view folder = path;;) {
    const auto found = by_path_.find(folder.empty() ? std::string_view("/") : folder);
    if (found != by_path_.end()) return found->second;
    if (folder.empty()) return "";
    const std::size_t slash = folder.find_last_of('/');
    folder = slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash);
  }
}

std::string folder_identity(MountIdentities& mounts, Platform& platform, int folder_fd) {
  struct statx info {};
  if (::statx(folder_fd, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &info) != 0) return "";
  std::string identity = std::to_string(info.stx_dev_major) + ":" + std::to_string(info.stx_dev_minor) + ":" +
                         std::to_string(info.stx_ino);
  const std::string mount = (info.stx_mask & STATX_MNT_ID) != 0 ? mounts.of(platform, info.stx_mnt_id) : "";
  if (!mount.empty()) identity += " " + mount;
  if (const std::string handle = file_handle_text(folder_fd); !handle.empty()) identity += " h" + handle;
  if (const auto unique = platform.unique_mount_id(folder_fd)) identity += " u" + std::to_string(*unique);
  return identity;
}

}  // namespace qv
