// The file commands that work on whole trees or whole files: deleting, folder sizes, checksums, search.
#pragma once

#include "lib/command_types.h"

namespace qv {

BlockingJob fs_remove(const CoreContext& core, const CommandArgs& args);
BlockingJob fs_du(const CoreContext& core, const CommandArgs& args);
BlockingJob fs_hash(const CoreContext& core, const CommandArgs& args);
BlockingJob fs_search(const CoreContext& core, const CommandArgs& args);

}  // namespace qv
