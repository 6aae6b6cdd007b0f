// extract_archive: writes the entries of one .dvx archive into a destination folder in one pass over its
// records. Unsafe names, symbolic links on the way, existing targets and files that cannot be created skip
// their entry with a warning; damage, write errors and cancel end the run with an ArchiveError. No partial file
// is ever left under a file's name, not even by a run that is killed: every file is written into a part file
// beside its target and put in place only complete, after its CRC check. Files and folders get the entry's time
// and permission bits; a folder that was there keeps its own bits unless the overwrite mode is to overwrite.
// Runs on the calling thread; passes the job's checkpoint (pause and cancel of the options' progress) once per
// record and after every 256 KiB of entry data, and a cancelled file is removed like any other that failed.
// The progress's files_done counts the files written (not those skipped).
#pragma once

#include <optional>
#include <set>
#include <string>

#include "base/file_system.h"
#include "dorvex/archive_options.h"
#include "dorvex/console.h"
#include "dorvex/run_result.h"

namespace dorvex {

// Replaces the patterns of ArchiveOptions: exactly these names, as entry_path_name gives them ("./a" is "a"),
// with the prefix taken off the front.
struct ExtractSelection {
  std::string strip_prefix;          // compared with ASCII case folded; empty: none
  std::set<std::string> wanted_names;  // empty extracts nothing
};

// Throws ArchiveError. Warnings (skipped entries, and wanted names no entry has, but for the folders of other
// wanted names) are printed on standard error and returned. The files are created, written and put in place
// through `files`. Damage ends the run where it is found; the error then tells the entry and which files of the
// selection were not written (ExtractionStop), read from the rest of the archive where it can still be read, and
// which files written before it the damage may have given wrong names (they stay).
RunResult extract_archive(const ArchiveOptions& options, const std::optional<ExtractSelection>& selection = std::nullopt,
                          Console& console = system_console(), FileSystem& files = system_file_system());

}  // namespace dorvex
