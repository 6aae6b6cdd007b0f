// A file or folder as the page names it (a drive and path components), and how a command's blocking job turns
// it into a path; for an item of a walk (a copy, a move, a pack), into a path that reaches it below the walk's
// root and never through a link below that root (fsops/walk_place.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fsops/walk_place.h"
#include "fsops/write_target.h"
#include "lib/command_args.h"
#include "lib/core_context.h"

namespace qv {

struct Location {
  std::string drive;
  std::vector<std::string> path;
  // The identity of the drive the page listed on the letter; absent when the caller did not say.
  std::optional<std::string> mount;
  // For an item of a walk: how many leading components of `path` name the walk's root, the folder the user
  // chose, which is reached as the user navigated to it; the components after them are opened one by one
  // below it. Absent for a location named by its path alone.
  std::optional<std::size_t> root;
  // The identity of a folder as the page listed it (drives/mount_identities.h): the walk's root where the
  // location names one, else the folder that holds the item (a file the page writes in the folder a panel
  // shows). A command is refused as a changed drive once another folder, another disk's, stands at that path.
  std::optional<std::string> listed;

  // Reads the drive argument, then the path argument, then the optional mount, root and listed arguments;
  // throws CommandError for the first that cannot be read (a null `listed` is of the wrong type: a location the
  // page listed is never taken for one it did not), a root longer than the path and a listed identity of a drive's
  // root without a root as invalidPath. The one reader of these arguments for every command.
  static Location read(const CommandArgs& args, std::string_view drive_key = "drive",
                       std::string_view path_key = "path", std::string_view mount_key = "mount",
                       std::string_view root_key = "root", std::string_view listed_key = "listed");

  // The same made of parts read elsewhere (a record in a list of locations): `path` as the bytes it names,
  // `mount` and `listed` as the page sent them; refused as read() refuses them.
  static Location of(std::string drive, std::vector<std::string> path, std::optional<std::string> mount,
                     std::optional<std::uint64_t> root, std::optional<std::string> listed);

  // The item's own name: its last component, or "" for a drive root.
  std::string item_name() const;
};

// Resolves locations inside a blocking job, which outlives the task that read the arguments: it shares the
// state and refers to the platform, which lives as long as the core.
class Locator {
 public:
  explicit Locator(const CoreContext& core) : state_(core.state), platform_(&core.platform) {}

  // The absolute path; throws DriveError (resolve_drive_path, and driveChanged for a walk's root that is not
  // the folder listed). A letter the table does not hold lists the
  // drives again, which may wait for a mount: blocking jobs only.
  std::string operator()(const Location& location) const;
  // The same without listing the drives, for the main thread.
  std::string without_listing(const Location& location) const;
  // The item for the file operations: an item of a walk reached below its root as `reach` says, else the
  // absolute path; below a root the page listed, reached through the root that was checked and held open with
  // the item. Throws DriveError as operator() does, then FsError (reach_below).
  ItemPath item(const Location& location, Reach reach) const;
  // The path the page names, as operator() gives it but without looking at the folder listed: what a write's
  // later pieces are known by.
  std::string named_path(const Location& location) const;
  // For a location whose listed folder holds the item (no walk's root): the look at that folder once a write has
  // opened it, which throws DriveError driveChanged when it is not the folder listed. Else nothing.
  FolderCheck listed_check(const Location& location) const;
  AppState& state() const { return *state_; }
  Platform& platform() const { return *platform_; }

 private:
  // The walk's root of a location that names one.
  std::string root_path(const Location& location) const;
  // The folder the page listed: the walk's root, else the folder that holds the item.
  std::string listed_path(const Location& location) const;
  void check_listed(const Location& location, const std::string& root) const;

  std::shared_ptr<AppState> state_;
  Platform* platform_;
};

}  // namespace qv
