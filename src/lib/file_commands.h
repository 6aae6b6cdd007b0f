// The core's commands on files and folders of the desktop drives: reading their arguments, and the disk
// work they hand to the blocking pool.
#pragma once

#include "lib/command_types.h"

namespace qv {

BlockingJob fs_list(const CoreContext& core, const CommandArgs& args);
BlockingJob fs_stat(const CoreContext& core, const CommandArgs& args);
BlockingJob fs_read(const CoreContext& core, const CommandArgs& args);
BlockingJob fs_write(const CoreContext& core, const CommandArgs& args);
// Several small files written whole in one request; answers, per file in order, what fs_write answers, or
// {"failure": the failure} for a file that could not be written.
BlockingJob fs_write_files(const CoreContext& core, const CommandArgs& args);
BlockingJob fs_abort_write(const CoreContext& core, const CommandArgs& args);
BlockingJob fs_mkdir(const CoreContext& core, const CommandArgs& args);
BlockingJob fs_copy(const CoreContext& core, const CommandArgs& args);
BlockingJob fs_rename(const CoreContext& core, const CommandArgs& args);
// The writes in place that a crash cut off and that were since put back, or could not be: those the start
// found (it waits for them), then those the writes into their folders found, each told once.
// [{"path": the file, "failure": null, or the failure that says where the old content stays}].
BlockingJob fs_restored(const CoreContext& core, const CommandArgs& args);

}  // namespace qv
