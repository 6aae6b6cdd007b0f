#include "lib/control_commands.h"

#include "common/name_escape.h"
#include "drives/drive_error.h"
#include "drives/drive_json.h"
#include "drives/drives.h"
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

Reply fs_mounts_version(const CoreContext& core, const CommandArgs&) {
  return Reply::value(core.platform.mount_table_version());
}

Reply fs_locate(const CoreContext& core, const CommandArgs& args) {
  const auto paths = args.components("paths");
  Json located = Json::array();
  for (const std::string& path : paths) {
    try {
      located.push_back(drive_location_json(locate_abs_path(core.state->drive_table, core.platform, path)));
    } catch (const DriveError&) {
      located.push_back(nullptr);  // a path on no drive is null in its place
    }
  }
  return Reply::value(std::move(located));
}

}  // namespace qv
