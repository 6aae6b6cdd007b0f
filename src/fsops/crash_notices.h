// What the page is to hear about writes in place and crashes: a write a crash cut off that was put back, one that
// was not (and where its old content stays), a write in place that went on without its journal entry, and such a
// write that a crash cut off. A notice waits in the user's state folder (notices/, one file each, named by an id
// that starts with the mark of the process it is about) until the page has shown it, so that it outlives a run
// whose page never asked; where that folder cannot be written it waits in memory, for this run only. A process
// hands out its own notices and those of processes that have ended, each once. Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fsops/crash_notice_text.h"

namespace qv {

// Tells `notice` under `id` (a process mark and a tag, base/temporary_name.h), in place of a notice of that id not
// shown yet: a restore tells under the name of the journal entry it acts on, so that a restore cut off and done
// again tells once.
void tell(std::string_view id, const CrashNotice& notice);

// A write in place of `target` went on without its journal entry for the system error `error`: told for the first
// such write only, until a journal entry is written again.
void tell_unprotected(const std::string& target, int error);
// A journal entry was written: the next write without one is told again.
void journal_works();

// A notice told only if this process ends while it stands (a crash cut off what it is about): kept in the state
// folder meanwhile, never handed out while this process runs, and gone with this object. Where the state folder
// cannot be written there is none.
class PendingNotice {
 public:
  // `id` starts with this process's mark.
  PendingNotice(std::string id, const CrashNotice& notice);
  PendingNotice(const PendingNotice&) = delete;
  PendingNotice& operator=(const PendingNotice&) = delete;
  ~PendingNotice();

 private:
  std::string path_;  // empty: none
};

struct WaitingNotice {
  std::string id;
  CrashNotice notice;
};

// The notices this process has not handed out before, oldest first. Each stays until crash_notice_shown.
std::vector<WaitingNotice> take_crash_notices();
// The page has shown the notice `id`: it goes. An id that names no notice is ignored.
void crash_notice_shown(std::string_view id);

}  // namespace qv
