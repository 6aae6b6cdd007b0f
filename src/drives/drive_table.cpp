#include "drives/drive_table.h"

namespace qv {
namespace {

std::string_view without_trailing_slashes(std::string_view root) {
  while (!root.empty() && root.back() == '/') root.remove_suffix(1);
  return root;
}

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

std::optional<std::string> DriveTable::root_of(const std::string& id) const {
  const std::lock_guard lock(mutex_);
  const auto it = roots_.find(id);
  if (it == roots_.end()) return std::nullopt;
  return it->second;
}

bool DriveTable::empty() const {
  const std::lock_guard lock(mutex_);
  return roots_.empty();
}

void DriveTable::replace(const std::vector<DriveInfo>& drives) {
  std::map<std::string, std::string> roots;
  for (const DriveInfo& drive : drives) roots.emplace(drive.id, drive.root);
  const std::lock_guard lock(mutex_);
  roots_.swap(roots);
}

std::optional<DriveLocation> DriveTable::locate(std::string_view path) const {
  // Only absolute paths lie on a drive; "/" itself trims to the empty prefix, which any absolute path has.
  if (!path.starts_with('/')) return std::nullopt;
  const std::lock_guard lock(mutex_);
  const std::pair<const std::string, std::string>* best = nullptr;
  std::size_t best_length = 0;
  for (const auto& entry : roots_) {
    const std::string_view prefix = without_trailing_slashes(entry.second);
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
