// The commands that answer at once on the main thread, even while every pool thread is busy: the control of
// long operations by their ids, location look-ups, and whether the mounts changed.
#pragma once

#include "lib/command_types.h"

namespace qv {

Reply fs_cancel(const CoreContext& core, const CommandArgs& args);
// {op, paused}: the operation holds at its next checkpoint until resumed; honoured by the archive commands.
Reply fs_pause(const CoreContext& core, const CommandArgs& args);
Reply fs_op_done(const CoreContext& core, const CommandArgs& args);
Reply fs_abs(const CoreContext& core, const CommandArgs& args);
Reply fs_locate(const CoreContext& core, const CommandArgs& args);
// A number that changes whenever the system's mounts change, so that the page lists its drives again only then;
// touches no mount.
Reply fs_mounts_version(const CoreContext& core, const CommandArgs& args);

}  // namespace qv
