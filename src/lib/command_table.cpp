/*
 * Lists the commands the page may call by name. Each row is built by a helper that fills only the
 * slot for how that command runs: task commands return disk work for the blocking pool, direct
 * commands reply on the main thread, and the single waiting command replies later. The table is a
 * constant array that command_table hands out as a span.
 */
#include "lib/command_table.h"

#include <array>

#include "fsops/drive_information.h"
#include "lib/archive_commands.h"
#include "lib/control_commands.h"
#include "lib/file_commands.h"
#include "lib/shell_commands.h"
#include "lib/tree_commands.h"

namespace qv {
namespace {

// Reads no arguments; the job captures the shared state and the platform, so the drive table is
// read on the blocking pool.
BlockingJob fs_info(const CoreContext& core, const CommandArgs&) {
  return [state = core.state, &platform = core.platform] {
    return Reply::value(fs_info_blocking(state->drive_table, platform));
  };
}

// Each helper sets one function pointer and leaves the other two null, which keeps CommandRow's
// exactly-one-set rule.
constexpr CommandRow direct(std::string_view name, DirectCommand command) { return {name, command, nullptr}; }
constexpr CommandRow task(std::string_view name, TaskCommand command) { return {name, nullptr, command}; }
constexpr CommandRow waiting(std::string_view name, WaitingCommand command) {
  return {name, nullptr, nullptr, command};
}

constexpr std::array kCommands = {
    task("fs_info", fs_info),
    task("fs_list", fs_list),
    task("fs_stat", fs_stat),
    task("fs_read", fs_read),
    task("fs_write", fs_write),
    task("fs_write_files", fs_write_files),
    task("fs_abort_write", fs_abort_write),
    task("fs_mkdir", fs_mkdir),
    task("fs_copy", fs_copy),
    task("fs_rename", fs_rename),
    task("fs_restored", fs_restored),
    task("fs_restored_shown", fs_restored_shown),
    task("fs_remove", fs_remove),
    task("fs_du", fs_du),
    task("fs_hash", fs_hash),
    task("fs_search", fs_search),
    direct("fs_cancel", fs_cancel),
    direct("fs_pause", fs_pause),
    direct("fs_op_done", fs_op_done),
    direct("fs_abs", fs_abs),
    direct("fs_locate", fs_locate),
    waiting("fs_mounts_changed", fs_mounts_changed),
    task("sys_open", sys_open),
    task("sys_run", sys_run),
    task("sys_terminal", sys_terminal),
    task("sys_open_url", sys_open_url),
    task("dvx_encrypted", dvx_encrypted),
    task("dvx_index", dvx_index),
    task("dvx_read", dvx_read),
    task("dvx_extract", dvx_extract),
    task("dvx_create", dvx_create),
    task("dvx_close", dvx_close),
};

}  // namespace

std::span<const CommandRow> command_table() { return kCommands; }

}  // namespace qv
