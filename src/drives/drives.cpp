#include "drives/drives.h"

#include <algorithm>
#include <array>
#include <map>

#include "common/name_escape.h"
#include "drives/drive_error.h"

namespace qv {
namespace {

constexpr std::array kPseudoTypes = {
    "proc",      "sysfs",     "devtmpfs", "devpts",      "cgroup",    "cgroup2",   "securityfs",
    "debugfs",   "tracefs",   "configfs", "fusectl",     "pstore",    "bpf",       "mqueue",
    "hugetlbfs", "autofs",    "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",     "selinuxfs",
    "squashfs",  "overlay",   "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs", "tmpfs", "ramfs"};
constexpr std::array kNetworkTypes = {"cifs", "smb3", "smbfs", "fuse.sshfs"};

bool lies_under(std::string_view path, std::string_view base) {
  return path == base || (path.starts_with(base) && path.size() > base.size() && path[base.size()] == '/');
}

bool in_list(std::string_view value, const auto& list) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool is_network(const MountEntry& m) { return m.fs_type.starts_with("nfs") || in_list(m.fs_type, kNetworkTypes); }
bool is_ram(const MountEntry& m) { return m.fs_type == "tmpfs" || m.fs_type == "ramfs"; }
bool is_cdrom(const MountEntry& m) {
  return m.fs_type == "iso9660" || m.fs_type == "udf" || m.source.starts_with("/dev/sr");
}
bool on_media(const MountEntry& m) { return lies_under(m.mount_path, "/media") || lies_under(m.mount_path, "/run/media"); }
bool on_media_or_mnt(const MountEntry& m) { return on_media(m) || lies_under(m.mount_path, "/mnt"); }
bool is_block_device(const MountEntry& m) { return m.source.starts_with("/dev/"); }

// A mount the user would call a drive: removable media, network shares and disks, but no system plumbing.
bool is_user_visible(const MountEntry& m, Platform& platform) {
  if (m.mount_path == "/") return false;
  if (is_ram(m)) return on_media_or_mnt(m);
  if (in_list(m.fs_type, kPseudoTypes)) return false;
  if (is_network(m)) return true;
  if (!on_media_or_mnt(m) && (!is_block_device(m) || lies_under(m.mount_path, "/boot"))) return false;
  // A single file bound over a path (a container's /etc/hosts) is no drive.
  return platform.is_directory(m.mount_path);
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

}  // namespace

std::vector<DriveInfo> enumerate_drives(DriveTable& table, Platform& platform) {
  const auto mounts = visible_mounts(platform.mounts());
  std::vector<DriveInfo> drives;
  const auto root = mounts.find("/");
  if (root != mounts.end()) {
    drives.push_back(DriveInfo{"C", "/", label_of(root->second, platform), kind_of(root->second, platform)});
  } else {
    drives.push_back(DriveInfo{"C", "/", "", "fixed"});
  }
  char letter = 'D';
  for (const auto& [path, mount] : mounts) {
    if (letter > 'Z') break;
    if (!is_user_visible(mount, platform)) continue;
    drives.push_back(DriveInfo{std::string(1, letter++), path, label_of(mount, platform), kind_of(mount, platform)});
  }
  table.replace(drives);
  return drives;
}

std::string resolve_drive_path(DriveTable& table, Platform& platform, std::string_view drive,
                               std::span<const std::string> components) {
  if (drive.size() != 1) throw DriveError("Bad drive");
  const char letter = (drive[0] >= 'a' && drive[0] <= 'z') ? static_cast<char>(drive[0] - 'a' + 'A') : drive[0];
  if (letter < 'A' || letter > 'Z') throw DriveError("Bad drive");
  const std::string id(1, letter);
  auto root = table.root_of(id);
  if (!root) {
    enumerate_drives(table, platform);
    root = table.root_of(id);
  }
  if (!root) throw DriveError(Failure(FailureKind::no_drive, Json::object({{"drive", id}})));

  std::string path = *root;
  for (const std::string& component : components) {
    if (component.empty() || component == ".." || component.find('\0') != std::string::npos ||
        component.find('/') != std::string::npos) {
      Json name = Json::object();
      name["name"] = escape_name(component);
      throw DriveError(Failure(FailureKind::invalid_name, std::move(name)));
    }
    if (component == ".") continue;
    if (!path.ends_with('/')) path.push_back('/');
    path += component;
  }
  return path;
}

DriveLocation locate_abs_path(DriveTable& table, Platform& platform, std::string_view path) {
  if (table.empty()) enumerate_drives(table, platform);
  auto location = table.locate(path);
  if (!location) throw DriveError(Failure(FailureKind::not_on_drive, Json::object({{"path", escape_name(path)}})));
  return std::move(*location);
}

}  // namespace qv
