#include "lib/location.h"

#include <algorithm>

#include "drives/drives.h"

namespace qv {
namespace {

bool is_dot(const std::string& component) { return component == "."; }

}  // namespace

Location Location::read(const CommandArgs& args, std::string_view drive_key, std::string_view path_key) {
  std::string drive = args.text(drive_key);
  return {std::move(drive), args.components(path_key)};
}

bool Location::is_drive_root() const { return std::all_of(path.begin(), path.end(), is_dot); }

std::string Location::item_name() const {
  const auto last = std::find_if_not(path.rbegin(), path.rend(), is_dot);
  return last == path.rend() ? "" : *last;
}

std::string Locator::operator()(const Location& location) const {
  return resolve_drive_path(state_->drive_table, *platform_, location.drive, location.path);
}

}  // namespace qv
