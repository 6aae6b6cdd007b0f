#include "fsops/in_place_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "base/temporary_name.h"
#include "common/user_folders.h"
#include "fsops/byte_copy.h"
#include "fsops/folders.h"
#include "fsops/fs_error.h"
#include "fsops/walk_place.h"

namespace qv {
namespace {

// Far beyond an entry of two paths of 4096 bytes and its numbers; anything longer is not one of ours.
constexpr std::size_t kLongestEntry = 16 << 10;

[[noreturn]] void fail(int error) { throw FsError::system(error); }

// An entry is its state, then its fields, each ended by a NUL (paths hold none).
std::string entry_text(const JournalRecord& entry) {
  std::string text(1, static_cast<char>(entry.state));
  for (const std::string& field : {std::to_string(entry.device), std::to_string(entry.inode), entry.target,
                                   entry.kept, entry.part}) {
    text.append(field).push_back('\0');
  }
  return text;
}

template <typename Number>
bool read_number(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

std::optional<JournalRecord> parse_entry(std::string_view text) {
  if (text.empty()) return std::nullopt;
  JournalRecord entry;
  entry.state = static_cast<JournalState>(text.front());
  text.remove_prefix(1);
  std::string_view fields[5];
  for (std::string_view& field : fields) {
    const std::size_t end = text.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    field = text.substr(0, end);
    text.remove_prefix(end + 1);
  }
  if (!text.empty() || !read_number(fields[0], entry.device) || !read_number(fields[1], entry.inode)) {
    return std::nullopt;
  }
  entry.target = fields[2];
  entry.kept = fields[3];
  entry.part = fields[4];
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

}  // namespace

std::optional<std::string> user_state_folder() {
  const auto base = user_base_folder("XDG_STATE_HOME", ".local/state");
  if (!base) return std::nullopt;
  return (*base / kAppIdentifier).string();
}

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

JournalEntry::JournalEntry(dorvex::FileSystem& files, const std::string& target, const struct stat& identity,
                           const std::string& kept, const std::string& part)
    : files_(files) {
  const auto folder = journal_folder();
  if (!folder) return;
  try {
    create_folders(*folder);
  } catch (const FsError&) {
    return;  // no journal here: the write goes on without one
  }
  const std::string path = *folder + "/" + dorvex::process_mark() + dorvex::unpredictable_tag('j');
  fd_.reset(files_.open(AT_FDCWD, path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd_) return;
  // Held while this process runs: a restore never takes the entry of a write still going on.
  ::flock(fd_.get(), LOCK_EX);
  // Named as a later start finds them, not through a descriptor of this process.
  const std::string text = entry_text({JournalState::keeping, identity.st_dev, identity.st_ino, lasting_path(target),
                                       lasting_path(kept), lasting_path(part)});
  try {
    write_all(files_, fd_.get(), reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (files_.fdatasync(fd_.get()) != 0 && errno != EINVAL) fail(errno);
    if (const int error = dorvex::flush_folder(files_, folder->c_str())) fail(error);
  } catch (const FsError&) {
    files_.unlink(AT_FDCWD, path.c_str());
    fd_.reset();
    return;
  }
  path_ = path;
}

JournalEntry::~JournalEntry() {
  if (!path_.empty()) files_.unlink(AT_FDCWD, path_.c_str());
}

void JournalEntry::overwriting() {
  static constexpr std::uint8_t kOverwritingMark = static_cast<std::uint8_t>(JournalState::overwriting);
  if (path_.empty()) return;
  if (::lseek(fd_.get(), 0, SEEK_SET) != 0) fail(errno);
  write_all(files_, fd_.get(), &kOverwritingMark, 1);
  if (files_.fdatasync(fd_.get()) != 0 && errno != EINVAL) fail(errno);
}

}  // namespace qv
