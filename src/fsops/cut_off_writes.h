// Undoing the writes in place that a crash cut off, from the journal (fsops/in_place_journal.h): only entries of
// processes that have ended are acted on, by the next start of the program and by the next write into the file's
// folder. Once the kept copy was complete, its content is put back into the file in place (the file stays what it
// is: links, owner, attributes), flushed, and only then are the copy, the part file and the entry removed. What
// was put back, or could not be, waits for the page in one queue (take_restored_writes), the one piece of shared
// state here. Files are written and removed through a FileSystem. Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "fsops/fs_error.h"

namespace qv {

struct RestoredWrite {
  std::string target;
  // Why its old content could not be put back (old_kept, naming the copy that keeps it); nullopt: put back.
  std::optional<FsError> failure;
};

// Undoes the writes in place that processes which have ended left in the journal: all of them, or, given a
// folder, those of the files in it. An entry whose kept copy was never complete only goes, with the copy and the
// part file, since its file was never touched; one whose copy is gone belongs to a write that had finished. An
// entry that cannot be put back stays for the next try, unless its file was replaced meanwhile.
void restore_cut_off_writes(dorvex::FileSystem& files, const std::string* folder = nullptr);

// What restore_cut_off_writes did since the last call, oldest first.
std::vector<RestoredWrite> take_restored_writes();

}  // namespace qv
