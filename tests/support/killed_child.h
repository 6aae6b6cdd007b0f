// Work killed part-way, as a crash or kill -9 cuts it off: run in a child process through the fault-injecting
// file system, which kills it (SIGKILL) right before a chosen call.
#pragma once

#include <filesystem>
#include <functional>

#include "support/faulty_file_system.h"

namespace qv::testing {

// Runs `work` through `files` in a child killed right before the `nth` call of kind `call` (not at all for nth 0)
// and answers the child's wait status: killed by SIGKILL, else exited with 0 (with 2 where `work` threw).
int run_killed_before(FaultyFileSystem& files, FaultyFileSystem::Call call, unsigned nth,
                      const std::function<void()>& work);

// Copies `source` over `target`, a file with more than one link, which is written in place, in a child killed
// right before it cuts `target` to the new content's length: `target` then holds the new bytes, then the rest of
// the old ones, and the copy's journal entry, kept copy and part file stay. Whether the child was killed there.
bool copy_killed_half_way(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace qv::testing
