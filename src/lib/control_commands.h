// The commands that run on the main thread, even while every pool thread is busy: the control of long
// operations by their ids and location look-ups answer at once; the wait for a change of the mounts holds no
// thread.
#pragma once

#include "lib/command_types.h"

namespace qv {

Reply fs_cancel(const CoreContext& core, const CommandArgs& args);
// {op, paused}: the operation holds at its next checkpoint until resumed; honoured by the archive commands.
Reply fs_pause(const CoreContext& core, const CommandArgs& args);
Reply fs_op_done(const CoreContext& core, const CommandArgs& args);
Reply fs_abs(const CoreContext& core, const CommandArgs& args);
Reply fs_locate(const CoreContext& core, const CommandArgs& args);
// {seen}: the mount table's version, a number that changes whenever the system's mounts change, once it is not
// `seen` (at once without `seen`), so that the page lists its drives again only then and asks nothing at rest;
// touches no mount.
void fs_mounts_changed(const CoreContext& core, const CommandArgs& args);

}  // namespace qv
