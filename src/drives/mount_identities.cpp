#include "drives/mount_identities.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace qv {
namespace {

// Older system headers do not name it; older kernels leave it out of the answer's mask.
#ifndef STATX_MNT_ID_UNIQUE
constexpr unsigned kMountIdUnique = 0x4000U;
#else
constexpr unsigned kMountIdUnique = STATX_MNT_ID_UNIQUE;
#endif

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

std::string MountIdentities::of(Platform& platform, std::uint64_t mount_id) {
  const std::uint64_t version = platform.mount_table_version();
  const std::lock_guard lock(mutex_);
  if (version_ != version) {
    identities_.clear();
    for (const MountEntry& mount : platform.mounts()) identities_[mount.id] = mount_identity(mount, platform);
    version_ = version;
  }
  const auto found = identities_.find(mount_id);
  return found == identities_.end() ? "" : found->second;
}

std::string folder_identity(MountIdentities& mounts, Platform& platform, int folder_fd) {
  struct statx info {};
  if (::statx(folder_fd, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &info) != 0) return "";
  std::string identity = std::to_string(info.stx_dev_major) + ":" + std::to_string(info.stx_dev_minor) + ":" +
                         std::to_string(info.stx_ino);
  const std::string mount = (info.stx_mask & STATX_MNT_ID) != 0 ? mounts.of(platform, info.stx_mnt_id) : "";
  if (!mount.empty()) identity += " " + mount;
  // asked apart: the one field answers the unique number in place of the table's when both are asked
  struct statx unique {};
  if (::statx(folder_fd, "", AT_EMPTY_PATH, kMountIdUnique, &unique) == 0 && (unique.stx_mask & kMountIdUnique) != 0) {
    identity += " u" + std::to_string(unique.stx_mnt_id);
  }
  return identity;
}

}  // namespace qv
