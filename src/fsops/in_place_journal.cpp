#include "fsops/in_place_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "common/user_folders.h"
#include "fsops/byte_copy.h"
#include "fsops/crash_notices.h"
#include "fsops/folders.h"
#include "fsops/fs_error.h"

namespace qv {
namespace {

// Far beyond an entry of three paths of 4096 bytes and its numbers; anything longer is not one of ours.
constexpr std::size_t kLongestEntry = 16 << 10;
constexpr std::size_t kFields = 6;

std::optional<JournalRecord> parse_entry(std::string_view text) {
  if (text.empty()) return std::nullopt;
  JournalRecord entry;
  entry.state = static_cast<JournalState>(text.front());
  if (entry.state != JournalState::keeping && entry.state != JournalState::overwriting) return std::nullopt;
  text.remove_prefix(1);
  std::string_view fields[kFields];
  std::size_t found = 0;
  while (!text.empty() && found < kFields) {
    const std::size_t end = text.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    fields[found++] = text.substr(0, end);
    text.remove_prefix(end + 1);
  }
  // The kept copy's identity follows once the copy was made.
  if (!text.empty() || found < kFields - 1) return std::nullopt;
  const auto target_identity = parse_identity(fields[0]);
  const auto part_identity = parse_identity(fields[4]);
  if (!target_identity || !part_identity) return std::nullopt;
  entry.target_identity = *target_identity;
  entry.target = fields[1];
  entry.kept = fields[2];
  entry.part = fields[3];
  entry.part_identity = *part_identity;
  if (found == kFields) {
    entry.kept_identity = parse_identity(fields[5]);
    if (!entry.kept_identity) return std::nullopt;
  }
  if (entry.target.empty() || entry.kept.empty() || entry.part.empty()) return std::nullopt;
  return entry;
}

std::string read_text(int fd) {
  std::string text(kLongestEntry + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t read = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) break;
    got += static_cast<std::size_t>(read);
  }
  text.resize(got > kLongestEntry ? 0 : got);
  return text;
}

void append_field(std::string& text, std::string_view field) { text.append(field).push_back('\0'); }

// Where the user reads a file: its real path, not the descriptor it was reached through; the path as given
// where the real one cannot be had.
std::string as_the_user_finds_it(const std::string& path) {
  try {
    return real_place(path);
  } catch (const FsError&) {
    return path;
  }
}

}  // namespace

std::optional<std::string> journal_folder() {
  const auto state = user_state_folder();
  if (!state) return std::nullopt;
  return *state + "/in-place";
}

std::string kept_copies_folder() {
  const auto state = user_state_folder();
  if (!state) fail(ENOENT);
  const std::string folder = *state + "/kept";
  create_folders(folder);
  return folder;
}

std::optional<JournalRecord> read_journal_entry(int fd) { return parse_entry(read_text(fd)); }

// An entry is its state, then its fields, each ended by a NUL (paths hold none).
std::string journal_entry_text(const JournalRecord& record) {
  std::string text(1, static_cast<char>(record.state));
  append_field(text, identity_text(record.target_identity));
  for (const std::string& path : {record.target, record.kept, record.part}) append_field(text, path);
  append_field(text, identity_text(record.part_identity));
  if (record.kept_identity) append_field(text, identity_text(*record.kept_identity));
  return text;
}

JournalEntry::JournalEntry(dorvex::FileSystem& files, std::string_view name, const std::string& target,
                           const FileIdentity& target_identity, const std::string& kept, const std::string& part,
                           const FileIdentity& part_identity)
    : files_(files), name_(name), target_(target), kept_(kept) {
  const auto tell = [&target](int error) { tell_unprotected(as_the_user_finds_it(target), error); };
  const auto folder = journal_folder();
  if (!folder) {
    tell(ENOENT);
    return;
  }
  const std::string path = *folder + "/" + std::string(name);
  try {
    create_folders(*folder);
    // Named as a later start finds them, not through a descriptor or a link of this process.
    const std::string text = journal_entry_text({JournalState::keeping, target_identity, real_place(target),
                                                 real_place(kept), real_place(part), part_identity, std::nullopt});
    fd_.reset(files_.open(AT_FDCWD, path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd_) fail(errno);
    // Held while this process runs: a restore never takes the entry of a write still going on.
    ::flock(fd_.get(), LOCK_EX);
    write_all(files_, fd_.get(), reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    flush();
    if (const int error = dorvex::flush_folder(files_, folder->c_str())) fail(error);
  } catch (const FsError& error) {
    if (fd_) {
      files_.unlink(AT_FDCWD, path.c_str());
      fd_.reset();
    }
    tell(error.fault() == FsFault::system ? error.os_code() : EIO);
    return;
  }
  path_ = path;
  journal_works();
}

JournalEntry::~JournalEntry() {
  if (!path_.empty()) files_.unlink(AT_FDCWD, path_.c_str());
}

void JournalEntry::flush() {
  // EINVAL: this file system cannot flush files at all, which leaves nothing to wait for.
  if (files_.fdatasync(fd_.get()) != 0 && errno != EINVAL) fail(errno);
}

void JournalEntry::kept_made(const FileIdentity& kept) {
  if (path_.empty()) return;
  std::string field;
  append_field(field, identity_text(kept));
  if (::lseek(fd_.get(), 0, SEEK_END) < 0) fail(errno);
  write_all(files_, fd_.get(), reinterpret_cast<const std::uint8_t*>(field.data()), field.size());
  flush();
}

void JournalEntry::overwriting() {
  static constexpr std::uint8_t kOverwritingMark = static_cast<std::uint8_t>(JournalState::overwriting);
  if (path_.empty()) {
    // Nothing will put the old content back after a crash: the next start says where it is.
    pending_.emplace(name_,
                     CrashNotice{as_the_user_finds_it(target_), FsError::cut_unjournaled(as_the_user_finds_it(kept_))});
    return;
  }
  if (::lseek(fd_.get(), 0, SEEK_SET) != 0) fail(errno);
  write_all(files_, fd_.get(), &kOverwritingMark, 1);
  flush();
}

}  // namespace qv
