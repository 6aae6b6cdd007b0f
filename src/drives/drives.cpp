#include "drives/drives.h"

#include <algorithm>
#include <array>
#include <map>

#include "common/name_escape.h"
#include "drives/drive_error.h"
#include "drives/mount_identities.h"

namespace qv {
namespace {

constexpr std::array kPseudoTypes = {
    "proc",      "sysfs",     "devtmpfs", "devpts",      "cgroup",    "cgroup2",   "securityfs",
    "debugfs",   "tracefs",   "configfs", "fusectl",     "pstore",    "bpf",       "mqueue",
    "hugetlbfs", "autofs",    "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",     "selinuxfs",
    "squashfs",  "overlay",   "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs", "tmpfs", "ramfs"};
// File systems whose files live on another machine.
constexpr std::array kRemoteTypes = {"cifs",  "smb3", "smbfs", "ncpfs",  "ceph", "glusterfs", "9p",
                                     "davfs", "afs",  "coda",  "lustre", "gpfs", "beegfs",    "orangefs"};
// FUSE file systems known to keep their files on a local disk; every other one may be a daemon that talks to
// a server (rclone, s3fs, sshfs, ...), and is never touched while drives are listed.
constexpr std::array kLocalFuseTypes = {"fuseblk"};

bool lies_under(std::string_view path, std::string_view base) {
  return path == base || (path.starts_with(base) && path.size() > base.size() && path[base.size()] == '/');
}

bool in_list(std::string_view value, const auto& list) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool is_fuse(const MountEntry& m) {
  return m.fs_type == "fuse" || m.fs_type == "fuseblk" || m.fs_type.starts_with("fuse.");
}
bool is_network(const MountEntry& m) {
  return m.fs_type.starts_with("nfs") || in_list(m.fs_type, kRemoteTypes) ||
         (is_fuse(m) && !in_list(m.fs_type, kLocalFuseTypes));
}
bool is_ram(const MountEntry& m) { return m.fs_type == "tmpfs" || m.fs_type == "ramfs"; }
bool is_cdrom(const MountEntry& m) {
  return m.fs_type == "iso9660" || m.fs_type == "udf" || m.source.starts_with("/dev/sr");
}
bool on_media(const MountEntry& m) { return lies_under(m.mount_path, "/media") || lies_under(m.mount_path, "/run/media"); }
bool on_media_or_mnt(const MountEntry& m) { return on_media(m) || lies_under(m.mount_path, "/mnt"); }

// A mount the user would call a drive, as far as the mount table tells: removable media, network shares and
// disks, but no system plumbing. A local one is a drive only when its root is a folder (a single file bound
// over a path, as a container's /etc/hosts, is not), which only the mount itself can tell.
enum class Visibility { hidden, drive, drive_if_folder };

Visibility visibility(const MountEntry& m) {
  if (m.mount_path == "/") return Visibility::hidden;
  if (is_ram(m)) return on_media_or_mnt(m) ? Visibility::drive : Visibility::hidden;
  if (in_list(m.fs_type, kPseudoTypes)) return Visibility::hidden;
  if (is_network(m)) return Visibility::drive;
  if (!on_media_or_mnt(m) && (!is_block_device(m) || lies_under(m.mount_path, "/boot"))) return Visibility::hidden;
  return Visibility::drive_if_folder;
}

std::string kind_of(const MountEntry& m, Platform& platform) {
  if (is_cdrom(m)) return "cdrom";
  if (is_network(m)) return "network";
  if (is_ram(m)) return "ram";
  if (on_media(m) || (is_block_device(m) && platform.removable_device(m.source))) return "removable";
  return "fixed";
}

std::string label_of(const MountEntry& m, Platform& platform) {
  if (is_cdrom(m) || is_network(m) || !is_block_device(m)) return "";
  return platform.volume_label(m.source);
}

// The newest mount on each path, since it hides the ones below it.
std::map<std::string, MountEntry> visible_mounts(std::vector<MountEntry> mounts) {
  std::map<std::string, MountEntry> by_path;
  for (auto& m : mounts) by_path.insert_or_assign(m.mount_path, std::move(m));
  return by_path;
}

DriveInfo drive_of(const MountEntry& m, std::string identity, Platform& platform) {
  return DriveInfo{"", m.mount_path, label_of(m, platform), kind_of(m, platform), std::move(identity)};
}

// Drops the drives whose mount went away since the table last looked; reads the mount table only when it
// changed, and touches no mount.
void forget_unmounted(DriveTable& table, Platform& platform) {
  const std::uint64_t version = platform.mount_table_version();
  if (table.checked_at(version)) return;
  std::map<std::string, std::string> identities;
  for (const auto& [path, mount] : visible_mounts(platform.mounts())) {
    identities[path] = mount_identity(mount, platform);
  }
  table.keep_mounted(identities, version);
}

}  // namespace

Failure drive_changed(const std::string& id) {
  Json parameters = Json::object();
  parameters["drive"] = id;
  return Failure(FailureKind::drive_changed, std::move(parameters));
}

std::vector<DriveInfo> enumerate_drives(DriveTable& table, Platform& platform) {
  const std::uint64_t version = platform.mount_table_version();
  const auto mounts = visible_mounts(platform.mounts());
  std::vector<DriveInfo> present;
  const auto root = mounts.find("/");
  if (root != mounts.end()) {
    present.push_back(drive_of(root->second, mount_identity(root->second, platform), platform));
  } else {
    present.push_back(DriveInfo{"C", "/", "", "fixed", ""});
  }
  std::vector<std::pair<MountRoot, const MountEntry*>> drives;
  std::vector<MountRoot> asked;
  for (const auto& [path, mount] : mounts) {
    const Visibility seen = visibility(mount);
    if (seen == Visibility::hidden) continue;
    drives.emplace_back(MountRoot{mount_identity(mount, platform), path}, &mount);
    if (seen == Visibility::drive_if_folder) asked.push_back(drives.back().first);
  }
  const auto folders = table.probes().folders(platform, asked);
  std::size_t answer = 0;
  for (const auto& [root_folder, mount] : drives) {
    // a mount that has not answered costs its own drive, never the listing
    if (visibility(*mount) == Visibility::drive_if_folder && folders[answer++] != true) continue;
    present.push_back(drive_of(*mount, root_folder.identity, platform));
  }
  return table.refill(std::move(present), version);
}

std::string resolve_drive_path(DriveTable& table, Platform& platform, std::string_view drive,
                               std::span<const std::string> components, const std::optional<std::string>& identity,
                               OnMiss on_miss) {
  // a drive id that is no letter names no drive
  const auto no_drive = [&] {
    return DriveError(Failure(FailureKind::no_drive, Json::object({{"drive", escape_name(std::string(drive))}})));
  };
  if (drive.size() != 1) throw no_drive();
  const char letter = (drive[0] >= 'a' && drive[0] <= 'z') ? static_cast<char>(drive[0] - 'a' + 'A') : drive[0];
  if (letter < 'A' || letter > 'Z') throw no_drive();
  const std::string id(1, letter);
  forget_unmounted(table, platform);
  auto found = table.drive(id);
  if (!found && on_miss == OnMiss::refill) {
    enumerate_drives(table, platform);
    found = table.drive(id);
  }
  if (!found) throw DriveError(Failure(FailureKind::no_drive, Json::object({{"drive", id}})));
  if (identity && *identity != found->identity) throw DriveError(drive_changed(id));

  check_components(components);
  std::string path = found->root;
  for (const std::string& component : components) {
    if (!path.ends_with('/')) path.push_back('/');
    path += component;
  }
  return path;
}

void check_components(std::span<const std::string> components) {
  for (const std::string& component : components) {
    if (component.empty() || component == ".." || component.find('\0') != std::string::npos ||
        component.find('/') != std::string::npos) {
      Json name = Json::object();
      name["name"] = escape_name(component);
      throw DriveError(Failure(FailureKind::invalid_name, std::move(name)));
    }
    // "." would name the folder it stands in: a delete of [..., "x", "."] would take "x"
    if (component == ".") throw DriveError(Failure(FailureKind::dot_name));
  }
}

DriveLocation locate_abs_path(DriveTable& table, Platform& platform, std::string_view path) {
  forget_unmounted(table, platform);
  auto location = table.locate(path);
  if (!location) throw DriveError(Failure(FailureKind::not_on_drive, Json::object({{"path", escape_name(path)}})));
  return std::move(*location);
}

}  // namespace qv
