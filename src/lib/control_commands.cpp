/*
 * Answers at once the commands that need no disk work: it controls long operations through the
 * operation registry's flags, gives a location's absolute path, and maps paths to drive locations.
 * The mount-change wait instead hands its responder to the state's mount watcher and returns
 * without replying.
 */
#include "lib/control_commands.h"

#include "common/name_escape.h"
#include "drives/drive_error.h"
#include "drives/drive_json.h"
#include "drives/drives.h"
#include "lib/caller_watch.h"
#include "lib/location.h"

namespace qv {

Reply fs_cancel(const CoreContext& core, const CommandArgs& args) {
  const std::uint32_t op = args.op("op");
  core.state->op_registry.get_cancel_flag(op)->cancel();
  return Reply::value(nullptr);
}

Reply fs_pause(const CoreContext& core, const CommandArgs& args) {
  const std::uint32_t op = args.op("op");
  const bool paused = args.flag("paused");
  core.state->op_registry.get_cancel_flag(op)->set_paused(paused);
  return Reply::value(nullptr);
}

Reply fs_op_done(const CoreContext& core, const CommandArgs& args) {
  core.state->op_registry.remove_op(args.op("op"));
  return Reply::value(nullptr);
}

Reply fs_abs(const CoreContext& core, const CommandArgs& args) {
  return Reply::value(escape_name(Locator(core).without_listing(Location::read(args))));
}

void fs_mounts_changed(const CoreContext& core, const CommandArgs& args) {
  const std::optional<std::uint64_t> seen = args.optional_count("seen");
  // This flag belongs to this wait alone and is set when the caller goes away, so the pending wait
  // gets its own stop signal without touching any operation's flag.
  const CancelFlag gone = std::make_shared<dorvex::JobControl>();
  stop_when_caller_gone(args.call().caller, gone);
  core.state->mount_changes.wait(core.platform, seen, args.call().responder, gone);
}

Reply fs_locate(const CoreContext& core, const CommandArgs& args) {
  const auto paths = args.components("paths");
  Json located = Json::array();
  for (const std::string& path : paths) {
    try {
      // Each path answers in its own slot, so the result lines up index for index with `paths`.
      located.push_back(drive_location_json(locate_abs_path(core.state->drive_table, core.platform, path)));
    } catch (const DriveError&) {
      located.push_back(nullptr);  // a path on no drive is null in its place
    }
  }
  return Reply::value(std::move(located));
}

}  // namespace qv
