// What both programs set up for their process before anything else runs.
#pragma once

namespace qv {

// Raises the soft limit on open descriptors to the hard limit (the usual 1,024 is too few for a server with
// many connections and up to 512 jobs at once), and ignores SIGXFSZ, so that a write beyond the file-size limit
// fails with EFBIG and is reported and cleaned up like a full disk instead of ending the program. Call once,
// before any thread starts.
void adopt_process_limits();

}  // namespace qv
