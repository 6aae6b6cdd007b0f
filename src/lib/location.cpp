/*
 * Reads a Location from a command's arguments, refuses inconsistent ones, and lets Locator turn it
 * into paths through the drive table: a plain path, a walk's root, or the folder holding the item,
 * each checked against the listed identity when one was given. Mount and listed identities are
 * unescaped once in Location::of, so every later comparison works on raw identities.
 */
#include "lib/location.h"

#include <span>

#include "common/name_escape.h"
#include "drives/drives.h"
#include "lib/command_error.h"
#include "lib/listed_folder.h"

namespace qv {
namespace {

// The components that lie below a location's walk root.
std::span<const std::string> below_root(const Location& location) {
  // With no root the offset is the path's size, giving an empty span; for path {a, b, c} with root
  // 1 the result is {b, c}.
  return std::span(location.path).subspan(location.root.value_or(location.path.size()));
}

}  // namespace

Location Location::read(const CommandArgs& args, std::string_view drive_key, std::string_view path_key,
                        std::string_view mount_key, std::string_view root_key, std::string_view listed_key) {
  std::string drive = args.text(drive_key);
  std::vector<std::string> path = args.components(path_key);
  std::optional<std::string> mount = args.optional_text(mount_key);
  const std::optional<std::uint64_t> root = args.optional_count(root_key);
  std::optional<std::string> listed = args.text_if_given(listed_key);
  return of(std::move(drive), std::move(path), std::move(mount), root, std::move(listed));
}

Location Location::of(std::string drive, std::vector<std::string> path, std::optional<std::string> mount,
                      std::optional<std::uint64_t> root, std::optional<std::string> listed) {
  if (mount) *mount = unescape_name(*mount);
  // A root equal to path.size() is accepted: the root is the item itself and nothing lies below
  // it.
  if (root && *root > path.size()) throw CommandError(Failure(FailureKind::invalid_path));
  if (listed) *listed = unescape_name(*listed);
  // Without a root the listed folder is the item's holder, the path minus its last component; an
  // empty path has no holder, and listed_path would take size() - 1 of it.
  if (listed && !root && path.empty()) throw CommandError(Failure(FailureKind::invalid_path));
  return {std::move(drive), std::move(path), std::move(mount), root, std::move(listed)};
}

std::string Location::item_name() const { return path.empty() ? "" : path.back(); }

std::string Locator::operator()(const Location& location) const {
  std::string path = named_path(location);
  // The named path is resolved first, so a drive that cannot be resolved fails before the listed
  // folder is reopened by path and checked.
  if (location.listed) check_listed(location, listed_path(location));
  return path;
}

std::string Locator::named_path(const Location& location) const {
  return resolve_drive_path(state_->drive_table, *platform_, location.drive, location.path, location.mount);
}

FolderCheck Locator::listed_check(const Location& location) const {
  // With a root, item() checks the root and holds it open itself, so no later check is handed out;
  // without a listed identity there is nothing to check.
  if (!location.listed || location.root) return {};
  // The closure copies the shared state, the platform pointer, the drive and the identity, since
  // it runs later inside the write, after this call has returned.
  return [state = state_, platform = platform_, drive = location.drive, listed = *location.listed](int folder_fd) {
    check_listed_folder_at(state->drive_table, *platform, drive, folder_fd, listed);
  };
}

std::string Locator::without_listing(const Location& location) const {
  return resolve_drive_path(state_->drive_table, *platform_, location.drive, location.path, location.mount,
                            OnMiss::fail);
}

ItemPath Locator::item(const Location& location, Reach reach) const {
  if (!location.root) return ItemPath::plain((*this)(location));
  const std::string root = root_path(location);
  // Without a listed identity the root is reached by its path and not compared with anything.
  if (!location.listed) {
    check_components(below_root(location));
    return reach_below(root, below_root(location), reach);
  }
  // Acts in the very folder whose identity was checked: a disk mounted at its path after the check, or a folder
  // put there, takes nothing of what the panel showed.
  auto folder = std::make_shared<const dorvex::UniqueFd>(
      open_listed_folder(state_->drive_table, *platform_, location.drive, root, *location.listed));
  check_components(below_root(location));
  return reach_below(std::move(folder), root, below_root(location), reach);
}

std::string Locator::root_path(const Location& location) const {
  // Location::of bounded root by path.size(), so first() stays within the path.
  const std::span<const std::string> to_root = std::span(location.path).first(*location.root);
  return resolve_drive_path(state_->drive_table, *platform_, location.drive, to_root, location.mount);
}

std::string Locator::listed_path(const Location& location) const {
  if (location.root) return root_path(location);
  // The path is non-empty here: Location::of refuses a listed identity with neither a root nor a
  // path.
  const std::span<const std::string> holder = std::span(location.path).first(location.path.size() - 1);
  return resolve_drive_path(state_->drive_table, *platform_, location.drive, holder, location.mount);
}

void Locator::check_listed(const Location& location, const std::string& root) const {
  if (location.listed) check_listed_folder(state_->drive_table, *platform_, location.drive, root, *location.listed);
}

}  // namespace qv
