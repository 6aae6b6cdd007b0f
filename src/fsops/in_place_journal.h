// The journal of writes in place (fsops/in_place_write.h): while one runs, an entry in the user's state folder
// names the file, the kept copy of its old content and the part file of its new content, so that a write a crash
// cut off can be undone (fsops/cut_off_writes.h). An entry is named after the part file's process and tag
// ("<host>-<pid>-<start time>-<tag>"), which the names of the part file and the kept copy carry too, and held
// locked (flock) while its process runs. It names each file by its real path (no link on the way) and by what it
// is (fsops/file_identity.h), so that a restore acts only on the files this write made. Entries are written
// through a FileSystem. The functions are thread-safe; a JournalEntry has one owner.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/file_system.h"
#include "base/unique_fd.h"
#include "fsops/crash_notices.h"
#include "fsops/file_identity.h"

namespace qv {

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
  FileIdentity target_identity;  // the file when the write began
  std::string target;
  std::string kept;
  std::string part;
  FileIdentity part_identity;
  std::optional<FileIdentity> kept_identity;  // nullopt until the kept copy was made
};

// The entry open as `fd`; nullopt when it is not a whole entry (a write cut off while it made the entry).
std::optional<JournalRecord> read_journal_entry(int fd);
// The text of an entry that says `record`, as read_journal_entry reads it.
std::string journal_entry_text(const JournalRecord& record);

// One write in place, named in the journal from construction to destruction.
class JournalEntry {
 public:
  // Names the write in place of `target`, the file `target_identity` is, by the entry `name` (the part file's
  // process mark and tag), with the kept copy to be made at `kept` and the finished content in the part file at
  // `part`, flushed before this returns. Where the journal cannot be written the write goes on without an entry
  // (its old content is still kept aside, only not put back by itself), and the page is told (crash_notices.h).
  JournalEntry(dorvex::FileSystem& files, std::string_view name, const std::string& target,
               const FileIdentity& target_identity, const std::string& kept, const std::string& part,
               const FileIdentity& part_identity);
  JournalEntry(const JournalEntry&) = delete;
  JournalEntry& operator=(const JournalEntry&) = delete;
  // Removes the entry: the write is done, or undone by the writer itself.
  ~JournalEntry();

  // The kept copy was made, empty, as the file `kept`: from now on a restore knows it for this write's own.
  // Flushed before the copy is filled. Throws FsError, before the file is touched.
  void kept_made(const FileIdentity& kept);
  // The kept copy is complete and flushed: from now on a write cut off is undone by putting it back. Without an
  // entry, a crash from now on is told at the next start instead (crash_notices.h): which file, and where its old
  // content is. Throws FsError, before the file is touched.
  void overwriting();

 private:
  void flush();

  dorvex::FileSystem& files_;
  std::string name_;
  std::string target_;
  std::string kept_;
  std::string path_;  // empty: no entry
  dorvex::UniqueFd fd_;
  std::optional<PendingNotice> pending_;  // without an entry, while the file is overwritten
};

}  // namespace qv
