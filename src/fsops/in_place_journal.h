// The journal of writes in place (fsops/in_place_write.h): while one runs, an entry in the user's state folder
// names the file, the kept copy of its old content and the part file of its new content, so that a write a crash
// cut off can be undone (fsops/cut_off_writes.h). An entry is named after its process ("<host>-<pid>-<start
// time>-<tag>", as part files are) and held locked (flock) while that runs. Entries are written through a
// FileSystem. Thread-safe.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "base/file_system.h"
#include "base/unique_fd.h"

namespace qv {

// $XDG_STATE_HOME (else ~/.local/state) / the program's folder; nothing when no home folder is known.
std::optional<std::string> user_state_folder();

// $XDG_STATE_HOME (else ~/.local/state) / the program's folder / "in-place"; nothing without a home folder.
std::optional<std::string> journal_folder();

// Where the old content of a file is kept while it is written in place, when the file's own folder takes no new
// file: in the user's state folder, which outlasts a restart as a temporary folder may not; made when missing.
// Throws FsError.
std::string kept_copies_folder();

enum class JournalState : char {
  keeping = 'k',      // the kept copy is being made: the file is untouched
  overwriting = 'o',  // the kept copy is complete and flushed: the file may be half written
};

// What one entry says.
struct JournalRecord {
  JournalState state = JournalState::keeping;
  dev_t device = 0;  // the file's identity when the write began
  ino_t inode = 0;
  std::string target;
  std::string kept;
  std::string part;
};

// The entry open as `fd`; nullopt when it is not a whole entry (a write cut off while it made the entry).
std::optional<JournalRecord> read_journal_entry(int fd);

// One write in place, named in the journal from construction to destruction. Not thread-safe; one owner.
class JournalEntry {
 public:
  // Names the write in place of `target`, the file `identity` describes, with the kept copy at `kept` and the
  // part file at `part`, flushed before this returns. Where the journal cannot be written the write goes on
  // without an entry: its old content is still kept aside, only not put back by itself.
  JournalEntry(dorvex::FileSystem& files, const std::string& target, const struct stat& identity,
               const std::string& kept, const std::string& part);
  JournalEntry(const JournalEntry&) = delete;
  JournalEntry& operator=(const JournalEntry&) = delete;
  // Removes the entry: the write is done, or undone by the writer itself.
  ~JournalEntry();

  // The kept copy is complete and flushed: from now on a write cut off is undone by putting it back. Throws
  // FsError, before the file is touched.
  void overwriting();

 private:
  dorvex::FileSystem& files_;
  std::string path_;  // empty: no entry
  dorvex::UniqueFd fd_;
};

}  // namespace qv
