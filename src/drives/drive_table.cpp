/*
 * Keeps the drive table, which maps a letter to its drive, behind one mutex. A listing hands
 * refill the present drives: letters are matched to known ones by identity and new ones are
 * numbered. keep_mounted prunes drives whose mounts are gone, with mount_version_ recording which
 * mount table was last seen. locate maps an absolute path back to a letter and components by
 * longest root prefix.
 */
#include "drives/drive_table.h"

namespace qv {
namespace {

// Trimming makes "/" the empty prefix and lets a root given as "/mnt/x/" match "/mnt/x/a" at the
// slash.
std::string_view without_trailing_slashes(std::string_view root) {
  while (!root.empty() && root.back() == '/') root.remove_suffix(1);
  return root;
}

// Splits on "/" and drops empty, "." and ".." pieces, so "/a//b/./c" gives ["a", "b", "c"].
// Running while pos <= size keeps the last piece after the final slash, and "" gives no
// components.
std::vector<std::string> plain_components(std::string_view rest) {
  std::vector<std::string> components;
  std::size_t pos = 0;
  while (pos <= rest.size()) {
    const std::size_t end = std::min(rest.find('/', pos), rest.size());
    const std::string_view piece = rest.substr(pos, end - pos);
    if (!piece.empty() && piece != "." && piece != "..") components.emplace_back(piece);
    pos = end + 1;
  }
  return components;
}

}  // namespace

std::optional<DriveInfo> DriveTable::drive(const std::string& id) const {
  const std::lock_guard lock(mutex_);
  const auto it = drives_.find(id);
  if (it == drives_.end()) return std::nullopt;
  return it->second;
}

// The root is moved out of the copy drive() already made, not out of the table.
std::optional<std::string> DriveTable::root_of(const std::string& id) const {
  auto found = drive(id);
  if (!found) return std::nullopt;
  return std::move(found->root);
}

std::vector<DriveInfo> DriveTable::refill(std::vector<DriveInfo> present, std::uint64_t mount_version) {
  const std::lock_guard lock(mutex_);
  std::map<std::string, DriveInfo> next;
  std::vector<DriveInfo*> new_drives;
  for (DriveInfo& drive : present) {
    // "/" takes C whatever the table held; other drives keep a letter only through a matching
    // identity.
    if (drive.root == "/") drive.id.assign(1, 'C');
    for (const auto& [id, known] : drives_) {
      if (drive.id.empty() && known.identity == drive.identity) drive.id = id;
    }
    if (drive.id.empty()) {
      new_drives.push_back(&drive);
    } else {
      next.emplace(drive.id, std::move(drive));
    }
  }
  // Free letters are taken in order from D. With C and E kept, two new drives get D, then F. Past
  // Z the remaining new drives are left out of the table.
  char letter = 'D';
  for (DriveInfo* drive : new_drives) {
    while (letter <= 'Z' && next.contains(std::string(1, letter))) ++letter;
    if (letter > 'Z') break;
    drive->id = std::string(1, letter);
    next.emplace(drive->id, std::move(*drive));
  }
  // Drives absent from `present` vanish with the old map, freeing their letters.
  drives_.swap(next);
  mount_version_ = mount_version;
  std::vector<DriveInfo> listed;
  // The map's key order makes the answer come back in letter order.
  for (const auto& [id, drive] : drives_) listed.push_back(drive);
  return listed;
}

bool DriveTable::checked_at(std::uint64_t mount_version) const {
  const std::lock_guard lock(mutex_);
  return mount_version_ == mount_version;
}

void DriveTable::keep_mounted(const std::map<std::string, std::string>& top_mounts, std::uint64_t mount_version) {
  // Returning early leaves mount_version_ alone, so the next call checks the mount table again.
  if (top_mounts.empty()) return;
  const std::lock_guard lock(mutex_);
  std::erase_if(drives_, [&](const auto& entry) {
    const DriveInfo& drive = entry.second;
    // "/" is never dropped.
    if (drive.root == "/") return false;
    const auto mount = top_mounts.find(drive.root);
    return mount == top_mounts.end() || mount->second != drive.identity;
  });
  mount_version_ = mount_version;
}

std::optional<DriveLocation> DriveTable::locate(std::string_view path) const {
  // Only absolute paths lie on a drive; "/" itself trims to the empty prefix, which any absolute path has.
  if (!path.starts_with('/')) return std::nullopt;
  const std::lock_guard lock(mutex_);
  const std::pair<const std::string, DriveInfo>* best = nullptr;
  std::size_t best_length = 0;
  // A prefix must end at a slash or at the path's end. With D at "/mnt/usb", "/mnt/usb/a" goes to
  // D as ["a"], but "/mnt/usbx" goes to C. Strict ">" makes the first letter win a tie.
  for (const auto& entry : drives_) {
    const std::string_view prefix = without_trailing_slashes(entry.second.root);
    if (!path.starts_with(prefix)) continue;
    if (path.size() > prefix.size() && path[prefix.size()] != '/') continue;
    if (best == nullptr || prefix.size() > best_length) {
      best = &entry;
      best_length = prefix.size();
    }
  }
  if (best == nullptr) return std::nullopt;
  return DriveLocation{best->first, plain_components(path.substr(best_length))};
}

}  // namespace qv
