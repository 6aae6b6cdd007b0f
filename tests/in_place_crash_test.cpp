// A copy over a file with two hard links, which is written in place, killed (SIGKILL) in a child process before
// each call it makes through the fault-injecting file system; then a restore runs, as the next start does. What
// a crash may leave on the disk is more than what the dead process wrote: a power cut keeps of each file only
// what it flushed last. So the restore runs on every mix of the two, file by file, and each time the file holds
// exactly what it must (its old content until the write's last step, the new one from then on), keeps its inode
// and both links, and nothing of the journal stays. A restore killed at any step is finished by the next.
// A file changed between the crash and the restore keeps the change, and its old content stays in its copy; an
// entry that names anything but the files its write made acts on nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "base/job_control.h"
#include "fsops/cut_off_writes.h"
#include "fsops/file_copy.h"
#include "fsops/file_identity.h"
#include "fsops/in_place_journal.h"
#include "fsops/kept_copy_name.h"
#include "support/faulty_file_system.h"
#include "support/killed_child.h"
#include "support/other_user.h"
#include "support/private_folders.h"
#include "support/same_bytes.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Call = testing::FaultyFileSystem::Call;

// Small pieces, so that a kill can fall between two parts of one copy.
constexpr std::size_t kLargestPiece = 64 << 10;
constexpr Call kSteps[] = {Call::open,      Call::write,  Call::copy_range, Call::fsync,
                           Call::fdatasync, Call::rename, Call::unlink,     Call::ftruncate,
                           Call::fchmod,    Call::fchown, Call::link,       Call::rename_noreplace};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Bytes that differ from place to place, so a shifted or mixed file shows.
std::string content(char mark, std::size_t size) {
  std::string bytes(size, mark);
  for (std::size_t at = 0; at < size; at += 97) bytes[at] = static_cast<char>('0' + at % 10);
  return bytes;
}

// Passes every call to the fault-injecting file system, in pieces of at most kLargestPiece, and records what each
// flush made durable: the file's bytes, under its inode in `flushed`.
class FlushRecorder final : public dorvex::FileSystem {
 public:
  FlushRecorder(testing::FaultyFileSystem& inner, fs::path flushed) : inner_(inner), flushed_(std::move(flushed)) {}

  int open(int folder_fd, const char* path, int flags, mode_t mode) override {
    return inner_.open(folder_fd, path, flags, mode);
  }
  ssize_t write(int fd, const void* bytes, std::size_t size) override {
    return inner_.write(fd, bytes, std::min(size, kLargestPiece));
  }
  ssize_t copy_range(int from_fd, int to_fd, std::size_t size) override {
    return inner_.copy_range(from_fd, to_fd, std::min(size, kLargestPiece));
  }
  int fsync(int fd) override { return recorded(fd, inner_.fsync(fd)); }
  int fdatasync(int fd) override { return recorded(fd, inner_.fdatasync(fd)); }
  int rename(int from_folder_fd, const char* from, int to_folder_fd, const char* to) override {
    return inner_.rename(from_folder_fd, from, to_folder_fd, to);
  }
  int rename_noreplace(int from_folder_fd, const char* from, int to_folder_fd, const char* to) override {
    return inner_.rename_noreplace(from_folder_fd, from, to_folder_fd, to);
  }
  int link(int from_folder_fd, const char* from, int to_folder_fd, const char* to) override {
    return inner_.link(from_folder_fd, from, to_folder_fd, to);
  }
  int unlink(int folder_fd, const char* path) override { return inner_.unlink(folder_fd, path); }
  int fchmod(int fd, mode_t mode) override { return inner_.fchmod(fd, mode); }
  int fchown(int fd, uid_t owner, gid_t group) override { return inner_.fchown(fd, owner, group); }
  int ftruncate(int fd, off_t length) override { return inner_.ftruncate(fd, length); }
  struct dirent* read_dir(DIR* folder) override { return inner_.read_dir(folder); }

 private:
  int recorded(int fd, int result) {
    struct stat info {};
    if (result != 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return result;
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    if (::pread(fd, bytes.data(), bytes.size(), 0) != info.st_size) return result;
    write_file(flushed_ / std::to_string(info.st_ino), bytes);
    return result;
  }

  testing::FaultyFileSystem& inner_;
  fs::path flushed_;
};

class InPlaceCrash : public ::testing::Test {
 protected:
  // Entries left as they are (planted ones) would meet the next test of this run.
  void TearDown() override { fs::remove_all(state()); }

  fs::path out() const { return dir.path() / "out"; }
  fs::path target() const { return out() / "target"; }
  fs::path flushed() const { return dir.path() / "flushed"; }
  // Second names of the files a write made, which keep them (inode, making time) while a restore removes them.
  fs::path held() const { return dir.path() / "held"; }
  fs::path state() const { return testing::private_state_home() / "com.talvern.quorvastile"; }

  // A fresh folder for each run: a folder is swept once a minute at most, and every run must be alike.
  void prepare(const std::string& old_content) {
    fs::remove_all(out());
    fs::remove_all(flushed());
    fs::remove_all(held());
    fs::remove_all(state());
    fs::create_directories(out());
    fs::create_directories(flushed());
    write_file(target(), old_content);
    fs::create_hard_link(target(), out() / "second link");
    // What the disk held before the copy began.
    write_file(flushed() / std::to_string(inode_of(target())), old_content);
  }

  static ino_t inode_of(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
  }

  // The copy, through `files`, in this process.
  void copy(testing::FaultyFileSystem& files) {
    FlushRecorder recorder(files, flushed());
    const CancelFlag cancel = std::make_shared<dorvex::JobControl>();
    copy_file(recorder, (dir.path() / "source").string(), ItemPath::plain(target().string()), cancel, [](std::uint64_t) {});
  }

  // Each file the copy left, with what it holds now and what a power cut would have left of it.
  std::map<fs::path, std::pair<std::string, std::string>> what_may_be_on_disk() const {
    std::map<fs::path, std::pair<std::string, std::string>> found;
    for (const fs::path& folder : {out(), state() / "in-place", state() / "kept"}) {
      if (!fs::exists(folder)) continue;
      for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() == "second link" || !entry.is_regular_file()) continue;
        const fs::path flushed_copy = flushed() / std::to_string(inode_of(entry.path()));
        found[entry.path()] = {read_file(entry.path()), fs::exists(flushed_copy) ? read_file(flushed_copy) : ""};
      }
    }
    return found;
  }

  // Puts `bytes` into the file at `path`, the same file where it is still there.
  static void put(const fs::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes.size())), 0);
    ::close(fd);
  }

  // Restores every mix of what the files may hold and checks the file each time.
  void restore_each_mix(const std::string& label, const std::string& old_content, const std::string& new_content,
                        ino_t inode) {
    const auto files = what_may_be_on_disk();
    std::vector<const std::pair<const fs::path, std::pair<std::string, std::string>>*> differing;
    for (const auto& file : files) {
      if (file.second.first != file.second.second) differing.push_back(&file);
    }
    ASSERT_LE(differing.size(), 5u) << label;
    fs::create_directories(held());
    std::map<fs::path, fs::path> holds;
    for (const auto& [path, versions] : files) {
      if (path == target()) continue;  // never removed; a third link would show in its count
      holds[path] = held() / std::to_string(holds.size());
      fs::create_hard_link(path, holds[path]);
    }
    for (unsigned mix = 0; mix < (1u << differing.size()); ++mix) {
      const std::string case_label = label + ", mix " + std::to_string(mix);
      for (const auto& [path, hold] : holds) {
        if (!fs::exists(fs::symlink_status(path))) fs::create_hard_link(hold, path);
      }
      for (const auto& [path, versions] : files) put(path, versions.first);
      for (std::size_t i = 0; i < differing.size(); ++i) {
        if ((mix >> i & 1) != 0) put(differing[i]->first, differing[i]->second.second);
      }
      const std::string before = read_file(target());
      restore_cut_off_writes(dorvex::system_file_system());
      const std::vector<std::string> lines = testing::told_crash_notices();
      // The write's last step gives the file the whole new content: until then the restore undoes the write, from
      // then on the write stands. A plain crash is never taken for a change.
      const bool written = before == new_content;
      const std::string now = read_file(target());
      EXPECT_TRUE(now == (written ? new_content : old_content))
          << case_label << ": " << now.size() << " bytes, not the " << (written ? "new" : "old") << " content";
      const std::vector<std::string> put_back{target().string() + ": put back"};
      if (written) {
        EXPECT_EQ(lines, std::vector<std::string>{}) << case_label;
      } else if (before != old_content) {
        EXPECT_EQ(lines, put_back) << case_label;
      } else if (!lines.empty()) {
        EXPECT_EQ(lines, put_back) << case_label << ": the file was untouched";
      }
      struct stat info {};
      ASSERT_EQ(::stat(target().c_str(), &info), 0) << case_label;
      EXPECT_EQ(info.st_ino, inode) << case_label;
      EXPECT_EQ(info.st_nlink, 2u) << case_label;
      EXPECT_EQ(testing::journal_entries(), std::vector<std::string>{}) << case_label;
      for (const auto& entry : fs::directory_iterator(out())) {
        EXPECT_EQ(entry.path().filename().string().find(".tbrx-old-"), std::string::npos) << case_label;
      }
    }
  }

  // The copy of `new_content` over `old_content`, killed before it cuts the file to the new length: the file then
  // holds the new bytes, then the rest of the old ones. The folder was written into by this process just before,
  // so a write of its own into it now does not look for cut-off writes first (once a minute at most).
  void cut_off_half_way(const std::string& old_content, const std::string& new_content) {
    prepare(old_content);
    write_file(dir.path() / "looked at", "x");
    const CancelFlag cancel = std::make_shared<dorvex::JobControl>();
    copy_file(dorvex::system_file_system(), (dir.path() / "looked at").string(),
              ItemPath::plain((out() / "looked at").string()), cancel, [](std::uint64_t) {});
    write_file(dir.path() / "source", new_content);
    ASSERT_TRUE(testing::copy_killed_half_way(dir.path() / "source", target()));
    ASSERT_TRUE(testing::same_bytes(read_file(target()), new_content + old_content.substr(new_content.size())));
  }

  // The one kept copy beside the file.
  fs::path kept_copy() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(out())) {
      if (entry.path().filename().string().find(".tbrx-old-") != std::string::npos) found.push_back(entry.path());
    }
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? fs::path() : found.front();
  }

  fs::path journal_entry() const {
    const std::vector<std::string> entries = testing::journal_entries();
    EXPECT_EQ(entries.size(), 1u);
    return entries.empty() ? fs::path() : state() / "in-place" / entries.front();
  }

  // Every file below the test's folder and the state folder, with its content.
  std::map<fs::path, std::string> every_file() const {
    std::map<fs::path, std::string> found;
    for (const fs::path& top : {dir.path(), state()}) {
      for (const auto& entry : fs::recursive_directory_iterator(top)) {
        if (fs::is_regular_file(fs::symlink_status(entry.path()))) {
          found[entry.path()] = read_file(entry.path());
        }
      }
    }
    return found;
  }

  testing::TempDir dir;
};

const std::string kOld = content('o', 300'000);
const std::string kNew = content('n', 200'000);

TEST_F(InPlaceCrash, AWriteKilledAtAnyStepIsUndoneWholeByTheNextRestore) {
  const std::string old_content = content('o', 300'000);
  for (const std::size_t new_size : {200'000u, 500'000u}) {
    const std::string new_content = content('n', new_size);
    write_file(dir.path() / "source", new_content);
    // How many calls of each kind the whole copy makes.
    testing::FaultyFileSystem files;
    prepare(old_content);
    files.fail({});
    copy(files);
    ASSERT_TRUE(testing::same_bytes(read_file(target()), new_content));
    std::map<Call, unsigned> made;
    for (const Call step : kSteps) made[step] = files.calls(step);
    ASSERT_GE(made[Call::copy_range], 10u) << "the copies are cut into pieces";

    // Killed before each call, and once not at all.
    std::vector<std::pair<Call, unsigned>> kills;
    for (const Call step : kSteps) {
      for (unsigned nth = 1; nth <= made[step]; ++nth) kills.emplace_back(step, nth);
    }
    kills.emplace_back(Call::open, 0);
    for (const auto& [step, nth] : kills) {
      const std::string label = "new content of " + std::to_string(new_size) + " bytes, killed before call " +
                                std::to_string(nth) + " of kind " + std::to_string(static_cast<int>(step));
      prepare(old_content);
      const ino_t inode = inode_of(target());
      const int status = testing::run_killed_before(files, step, nth, [&] { copy(files); });
      const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      ASSERT_EQ(killed, nth != 0) << label;
      if (nth == 0) {
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << label;
      }
      restore_each_mix(label, old_content, new_content, inode);
    }
  }
}

// After the crash, and before the next start restores, the file was changed: the change stays, the old content
// stays in its copy, and the page is told once where that is. Where the file the write was writing is still there
// under another name in its folder, as the crash left it, the page hears that it could not be written back, and
// under which names.
TEST_F(InPlaceCrash, AFileChangedAfterTheCrashKeepsTheChangeAndItsOldContentStaysInItsCopy) {
  const std::string half_written = kNew + kOld.substr(kNew.size());
  const struct {
    const char* label;
    std::function<std::string()> change;  // answers what the file holds then
    std::vector<std::string> left_names;  // where the file is left as the crash left it
  } changes[] = {
      {"appended after the crash",
       [this, half_written] {
         std::ofstream(target(), std::ios::binary | std::ios::app) << "a line added by hand\n";
         return half_written + "a line added by hand\n";
       },
       {}},
      {"rewritten in place after the crash",
       [this] {
         write_file(target(), "rewritten by another editor\n");
         return std::string("rewritten by another editor\n");
       },
       {}},
      // Where the file system gives the new file the inode number of the old one (ext4 does).
      {"a new file at the same name",
       [this] {
         fs::remove(out() / "second link");
         fs::remove(target());
         write_file(target(), "a new file\n");
         return std::string("a new file\n");
       },
       {}},
      {"saved by a second running copy",
       [this] {
         write_file(dir.path() / "saved", "saved by a second running copy\n");
         const CancelFlag cancel = std::make_shared<dorvex::JobControl>();
         copy_file(dorvex::system_file_system(), (dir.path() / "saved").string(),
                   ItemPath::plain(target().string()), cancel, [](std::uint64_t) {});
         return std::string("saved by a second running copy\n");
       },
       {}},
      {"a new file at its name, the file still under its other one",
       [this] {
         fs::remove(target());
         write_file(target(), "a new file\n");
         return std::string("a new file\n");
       },
       {"second link"}},
      // Alike in content, not in what it is: the copy is not the file the write was writing.
      {"a copy of the file as the crash left it at its name",
       [this, half_written] {
         fs::remove(target());
         fs::copy_file(out() / "second link", target());
         return half_written;
       },
       {"second link"}},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.label);
    cut_off_half_way(kOld, kNew);
    const fs::path kept = kept_copy();
    const std::string changed = c.change();
    restore_cut_off_writes(dorvex::system_file_system());
    EXPECT_TRUE(testing::same_bytes(read_file(target()), changed));
    EXPECT_TRUE(testing::same_bytes(read_file(kept), kOld));
    std::string failure = R"({"kind":"changedAfterCrash","name":")" + kept.string() + R"("})";
    if (!c.left_names.empty()) {
      EXPECT_TRUE(testing::same_bytes(read_file(out() / "second link"), half_written));
      failure = R"({"kind":"notPutBack","name":")" + kept.string() + R"(","names":[")" + c.left_names.front() + R"("]})";
    }
    EXPECT_EQ(testing::told_crash_notices(), std::vector<std::string>{target().string() + ": " + failure});
    EXPECT_EQ(testing::journal_entries(), std::vector<std::string>{});
    // Told once: the next start finds nothing, and the copy stays where the page said.
    restore_cut_off_writes(dorvex::system_file_system());
    EXPECT_EQ(testing::told_crash_notices(), std::vector<std::string>{});
    EXPECT_TRUE(testing::same_bytes(read_file(kept), kOld));
  }
}

// A restore killed (SIGKILL) before any call it makes through the file system leaves what the next one finishes:
// the file holds its old content whole, in the same inode, and the page hears it once, from whichever of the two
// told it. The kept copy goes only once the file holds it again.
TEST_F(InPlaceCrash, ARestoreKilledAtAnyStepIsFinishedByTheNextOne) {
  // How many calls of each kind a whole restore makes.
  testing::FaultyFileSystem files;
  cut_off_half_way(kOld, kNew);
  files.fail({});
  restore_cut_off_writes(files);
  ASSERT_TRUE(testing::same_bytes(read_file(target()), kOld));
  testing::told_crash_notices();
  std::vector<std::pair<Call, unsigned>> kills;
  for (const Call step : kSteps) {
    for (unsigned nth = 1; nth <= files.calls(step); ++nth) kills.emplace_back(step, nth);
  }
  ASSERT_GE(kills.size(), 8u);

  for (const auto& [step, nth] : kills) {
    const std::string label = "killed before call " + std::to_string(nth) + " of kind " +
                              std::to_string(static_cast<int>(step));
    cut_off_half_way(kOld, kNew);
    const ino_t inode = inode_of(target());
    const int status = testing::run_killed_before(files, step, nth, [&] { restore_cut_off_writes(files); });
    ASSERT_TRUE(WIFSIGNALED(status)) << label;
    restore_cut_off_writes(dorvex::system_file_system());
    EXPECT_TRUE(testing::same_bytes(read_file(target()), kOld)) << label;
    EXPECT_EQ(inode_of(target()), inode) << label;
    EXPECT_EQ(fs::hard_link_count(target()), 2u) << label;
    EXPECT_EQ(testing::told_crash_notices(), std::vector<std::string>{target().string() + ": put back"}) << label;
    EXPECT_EQ(testing::journal_entries(), std::vector<std::string>{}) << label;
    for (const auto& entry : fs::directory_iterator(out())) {
      EXPECT_EQ(entry.path().filename().string().find(".tbrx-"), std::string::npos) << label << ": " << entry.path();
    }
  }
}

// An entry acts only on the files its write made: the kept copy and the part file under the program's names for
// its file and tag, reached without a link, and each the very file the entry names. A planted entry (unpacked into
// the home folder, say) that names anything else writes nothing, deletes nothing and tells nothing.
TEST_F(InPlaceCrash, AnEntryThatNamesAnythingButItsOwnFilesActsOnNothing) {
  const auto identity = [](const fs::path& path) {
    const dorvex::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return found_file(fd.get())->identity;
  };
  struct Planting {
    const char* label;
    std::function<void(JournalRecord&)> plant;
  };
  std::vector<Planting> plantings = {
      {"the kept copy and the part file named as documents elsewhere",
       [&](JournalRecord& entry) {
         entry.state = JournalState::keeping;
         entry.kept = (dir.path() / "elsewhere" / "report.txt").string();
         entry.kept_identity = identity(entry.kept);
         entry.part = (dir.path() / "elsewhere" / "notes.txt").string();
         entry.part_identity = identity(entry.part);
       }},
      {"a document elsewhere named as the kept copy to put back",
       [&](JournalRecord& entry) {
         entry.kept = (dir.path() / "elsewhere" / "report.txt").string();
         entry.kept_identity = identity(entry.kept);
       }},
      {"a part file name that climbs out with ..",
       [&](JournalRecord& entry) {
         entry.state = JournalState::keeping;
         entry.part = (out() / ".." / "elsewhere" / "notes.txt").string();
         entry.part_identity = identity(entry.part);
       }},
      {"every name through a link to the file's folder",
       [this](JournalRecord& entry) {
         fs::create_directory_symlink(out(), dir.path() / "via");
         for (std::string* path : {&entry.target, &entry.kept, &entry.part}) {
           *path = (dir.path() / "via" / fs::path(*path).filename()).string();
         }
       }},
      {"a kept copy named with the entry's tag alone, not the copy's own after it",
       [this](JournalRecord& entry) {
         const std::string alone = kept_copy_beside(entry.target, journal_entry().filename().string());
         fs::rename(entry.kept, alone);
         entry.kept = alone;
       }},
      {"another file put under the kept copy's name",
       [this](JournalRecord& entry) {
         fs::remove(entry.kept);
         write_file(entry.kept, "planted\n");
       }},
  };
  if (testing::can_switch_users()) {
    plantings.push_back({"another user's file under the kept copy's name, named by what it is",
                         [&](JournalRecord& entry) {
                           fs::remove(entry.kept);
                           write_file(entry.kept, "planted\n");
                           ASSERT_EQ(::chown(entry.kept.c_str(), testing::kNobody, testing::kNobody), 0);
                           entry.kept_identity = identity(entry.kept);
                         }});
  }
  for (const Planting& planting : plantings) {
    SCOPED_TRACE(planting.label);
    cut_off_half_way(kOld, kNew);
    fs::remove_all(dir.path() / "elsewhere");
    fs::remove(dir.path() / "via");
    fs::create_directories(dir.path() / "elsewhere");
    write_file(dir.path() / "elsewhere" / "report.txt", "the user's report\n");
    write_file(dir.path() / "elsewhere" / "notes.txt", "the user's notes\n");
    const fs::path entry_path = journal_entry();
    const dorvex::UniqueFd fd(::open(entry_path.c_str(), O_RDONLY | O_CLOEXEC));
    std::optional<JournalRecord> entry = read_journal_entry(fd.get());
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->state, JournalState::overwriting);
    planting.plant(*entry);
    write_file(entry_path, journal_entry_text(*entry));
    const auto before = every_file();
    restore_cut_off_writes(dorvex::system_file_system());
    EXPECT_EQ(every_file(), before);
    EXPECT_EQ(testing::told_crash_notices(), std::vector<std::string>{});
  }
}


// A write killed after it made its kept copy and before the journal named it leaves an entry that cannot tell
// that copy from any other file: a restore removes only an empty file of this user at the copy's name, which is
// all such a copy can be.
TEST_F(InPlaceCrash, AnEntryThatNeverNamedItsCopyRemovesOnlyAnEmptyFileInItsPlace) {
  for (const std::string& found : {std::string(), std::string("the user's own words\n")}) {
    SCOPED_TRACE(found.empty() ? "an empty file" : "a file with content");
    cut_off_half_way(kOld, kNew);
    const fs::path entry_path = journal_entry();
    const dorvex::UniqueFd fd(::open(entry_path.c_str(), O_RDONLY | O_CLOEXEC));
    std::optional<JournalRecord> entry = read_journal_entry(fd.get());
    ASSERT_TRUE(entry);
    entry->state = JournalState::keeping;
    entry->kept_identity.reset();
    write_file(entry_path, journal_entry_text(*entry));
    write_file(entry->kept, found);
    restore_cut_off_writes(dorvex::system_file_system());
    EXPECT_EQ(fs::exists(entry->kept), !found.empty());
    if (!found.empty()) {
      EXPECT_TRUE(testing::same_bytes(read_file(entry->kept), found));
    }
    EXPECT_EQ(testing::journal_entries(), std::vector<std::string>{});
    EXPECT_EQ(testing::told_crash_notices(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace qv
