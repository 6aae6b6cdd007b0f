#include "lib/location.h"

#include "common/name_escape.h"
#include "drives/drives.h"

namespace qv {

Location Location::read(const CommandArgs& args, std::string_view drive_key, std::string_view path_key,
                        std::string_view mount_key) {
  std::string drive = args.text(drive_key);
  std::vector<std::string> path = args.components(path_key);
  std::optional<std::string> mount = args.optional_text(mount_key);
  if (mount) *mount = unescape_name(*mount);
  return {std::move(drive), std::move(path), std::move(mount)};
}

std::string Location::item_name() const { return path.empty() ? "" : path.back(); }

std::string Locator::operator()(const Location& location) const {
  return resolve_drive_path(state_->drive_table, *platform_, location.drive, location.path, location.mount);
}

std::string Locator::without_listing(const Location& location) const {
  return resolve_drive_path(state_->drive_table, *platform_, location.drive, location.path, location.mount,
                            OnMiss::fail);
}

}  // namespace qv
