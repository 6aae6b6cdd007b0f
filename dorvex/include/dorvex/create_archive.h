// create_archive: makes a new .dvx archive from the sources of ArchiveOptions. The archive is written into
// a temporary file beside the target and moved into place by one atomic rename once it is complete, so a failed
// or cancelled run leaves no temporary file and an older archive of that name untouched.
// Runs on the calling thread; reports through the progress cells of its options and passes their checkpoint
// (pause and cancel) between entries, every 256 KiB of data read and every 256 KiB of body written.
// Audio and image files go through a media filter when it pays; the Deflate streams of ZIP, gzip and PDF files
// are recompressed at zstd level 15 and with engine blocks, unless media filters are off.
#pragma once

#include "base/file_system.h"
#include "dorvex/archive_options.h"
#include "dorvex/console.h"
#include "dorvex/run_result.h"

namespace dorvex {

// Throws ArchiveError. Warnings (skipped sources) are printed on standard error and returned. The archive file
// is created, written and put in place through `files`.
RunResult create_archive(const ArchiveOptions& options, Console& console = system_console(),
                         FileSystem& files = system_file_system());

}  // namespace dorvex
