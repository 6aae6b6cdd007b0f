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
// The writes in place that a crash cut off and that were since put back, or could not be, and those that went
// without crash protection: those the start found (it waits for them), then those found since, each handed out
// once by this run and kept until fs_restored_shown (fsops/crash_notices.h).
// [{"id": its id, "path": the file, "failure": null, or the failure that says where the old content stays}].
BlockingJob fs_restored(const CoreContext& core, const CommandArgs& args);
// The page has shown the notices `ids` (strings) of fs_restored: they go. Answers null.
BlockingJob fs_restored_shown(const CoreContext& core, const CommandArgs& args);

}  // namespace qv
