// What the page is to hear about writes in place and crashes, once each: a write a crash cut off that was put
// back, one that was not (and where its old content stays), and a write in place that went on without its journal
// entry. The notices wait in one queue until fs_restored takes them: the one piece of shared state here.
// Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fsops/fs_error.h"

namespace qv {

struct CrashNotice {
  std::string target;
  // Why the file is not as it was before the crash, or why it was written unprotected; nullopt: put back.
  std::optional<FsError> failure;
};

void tell(CrashNotice notice);

// A write in place of `target` went on without its journal entry for the system error `error`: told for the first
// such write only, until a journal entry is written again.
void tell_unprotected(const std::string& target, int error);
// A journal entry was written: the next write without one is told again.
void journal_works();

// The notices since the last call, oldest first.
std::vector<CrashNotice> take_crash_notices();

}  // namespace qv
