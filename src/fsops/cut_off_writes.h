// Undoing the writes in place that a crash cut off, from the journal (fsops/in_place_journal.h): only entries of
// processes that have ended are acted on, by the next start of the program and by the next write into the file's
// folder. An entry is acted on only where its files are this write's own: the kept copy and the part file under
// the program's names for that file and the entry's tag (beside the file, the kept copy else in the state folder's
// kept/, the part file else in the temporary folder), reached without a link on the way, and each the very file
// the journal names (fsops/file_identity.h); any other entry is left as it is and deletes or writes nothing. Once
// the kept copy was complete, its content is put back only into a file still as the cut-off write left it
// (fsops/cut_off_content.h), in place (the file stays what it is: links, owner, attributes), flushed, and only then
// are the copy, the part file and the entry removed. A file changed since stays as it is, with its copy; so does
// one that cannot be written back, or that another file took the name of while it keeps other names in its folder
// (fsops/cut_off_file.h). What was put back, or could not be, is told (fsops/crash_notices.h) before the copy
// goes, under the entry's name, and the entry goes. Files are written and removed through a FileSystem; the times
// put back with the old content are set on the file directly. Thread-safe.
#pragma once

#include <string>

#include "base/file_system.h"

namespace qv {

// Undoes the writes in place that processes which have ended left in the journal: all of them, or, given a
// folder, those whose file or part file lies in it. An entry whose kept copy was never complete only goes, with
// the copy and the part file, since its file was never touched; one whose copy is gone belongs to a write that
// had finished.
void restore_cut_off_writes(dorvex::FileSystem& files, const std::string* folder = nullptr);

}  // namespace qv
