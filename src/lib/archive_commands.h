// The core's archive commands, each run on the blocking pool: reading their arguments and filling the
// archiver's options (quiet, with the desktop console that never reads). Each call is one job with its own
// progress, cancel and pause (archive_job.h): the optional `op` registers it, the optional `progress` channel
// receives its figures. The archiver's errors reach the page as archive_failure gives them
// (command_failure.h).
#pragma once

#include "lib/command_types.h"

namespace qv {

BlockingJob dvx_encrypted(const CoreContext& core, const CommandArgs& args);
BlockingJob dvx_index(const CoreContext& core, const CommandArgs& args);
BlockingJob dvx_read(const CoreContext& core, const CommandArgs& args);
BlockingJob dvx_extract(const CoreContext& core, const CommandArgs& args);
BlockingJob dvx_create(const CoreContext& core, const CommandArgs& args);

}  // namespace qv
