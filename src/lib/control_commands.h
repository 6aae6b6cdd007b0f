// The six commands that answer at once on the main thread, even while every pool thread is busy.
#pragma once

#include "lib/command_types.h"

namespace qv {

Reply fs_cancel(const CoreContext& core, const CommandArgs& args);
Reply fs_op_done(const CoreContext& core, const CommandArgs& args);
Reply fs_abs(const CoreContext& core, const CommandArgs& args);
Reply fs_locate(const CoreContext& core, const CommandArgs& args);
Reply dvx_progress(const CoreContext& core, const CommandArgs& args);
Reply dvx_cancel(const CoreContext& core, const CommandArgs& args);

}  // namespace qv
