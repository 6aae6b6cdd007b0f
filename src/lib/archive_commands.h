// The core's archive commands, each run on the blocking pool: reading their arguments and filling the
// archiver's options (quiet, with the desktop console that never reads). Each call is one job with its own
// progress, cancel and pause (archive_job.h): the optional `op` registers it, the optional `progress` channel
// receives its figures. The archiver's errors reach the page as archive_failure gives them
// (command_failure.h). Keys of encrypted archives come from the state's shared keys: a listing keeps those of its
// archive, which the page holds open until dvx_close.
#pragma once

#include "lib/command_types.h"

namespace qv {

BlockingJob dvx_encrypted(const CoreContext& core, const CommandArgs& args);
BlockingJob dvx_index(const CoreContext& core, const CommandArgs& args);
BlockingJob dvx_read(const CoreContext& core, const CommandArgs& args);
BlockingJob dvx_extract(const CoreContext& core, const CommandArgs& args);
BlockingJob dvx_create(const CoreContext& core, const CommandArgs& args);
// {drive, path}: the page holds the archive open no more; its kept keys are wiped.
BlockingJob dvx_close(const CoreContext& core, const CommandArgs& args);

}  // namespace qv
