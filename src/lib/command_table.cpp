#include "lib/command_table.h"

#include <array>

#include "fsops/drive_information.h"
#include "lib/control_commands.h"

namespace qv {
namespace {

BlockingJob fs_info(const CoreContext& core, const CommandArgs&) {
  return [state = core.state, &platform = core.platform] { return Reply::value(fs_info_blocking(*state, platform)); };
}

constexpr CommandRow direct(std::string_view name, DirectCommand command) { return {name, command, nullptr}; }
constexpr CommandRow task(std::string_view name, TaskCommand command) { return {name, nullptr, command}; }

constexpr std::array kCommands = {
    task("fs_info", fs_info),
    direct("fs_cancel", fs_cancel),
    direct("fs_op_done", fs_op_done),
    direct("fs_abs", fs_abs),
    direct("fs_locate", fs_locate),
    direct("dvx_progress", dvx_progress),
    direct("dvx_cancel", dvx_cancel),
};

}  // namespace

std::span<const CommandRow> command_table() { return kCommands; }

}  // namespace qv
