#include "lib/location.h"

#include <algorithm>

#include "common/name_escape.h"
#include "drives/drives.h"

namespace qv {
namespace {

bool is_dot(const std::string& component) { return component == "."; }

}  // namespace

Location Location::read(const CommandArgs& args, std::string_view drive_key, std::string_view path_key,
                        std::string_view mount_key) {
  std::string drive = args.text(drive_key);
  std::vector<std::string> path = args.components(path_key);
  std::optional<std::string> mount = args.optional_text(mount_key);
  if (mount) *mount = unescape_name(*mount);
  return {std::move(drive), std::move(path), std::move(mount)};
}

bool Location::is_drive_root() const { return std::all_of(path.begin(), path.end(), is_dot); }

std::string Location::item_name() const {
  const auto last = std::find_if_not(path.rbegin(), path.rend(), is_dot);
  return last == path.rend() ? "" : *last;
}

std::string Locator::operator()(const Location& location) const {
  return resolve_drive_path(state_->drive_table, *platform_, location.drive, location.path, location.mount);
}

std::string Locator::without_listing(const Location& location) const {
  return resolve_drive_path(state_->drive_table, *platform_, location.drive, location.path, location.mount,
                            OnMiss::fail);
}

}  // namespace qv
