// What the journal of writes in place does after a writer was killed half-way through the file (SIGKILL, in a
// child): the next write into that folder puts the old content back into the same file before anything of the
// dead write goes, and fs_restored tells the page once. A copy is never removed while its writer runs, nor
// written into a file that took the name since or is gone; its old content then stays where fs_restored said,
// once. A write in place that goes on without its journal entry is told once too.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/job_control.h"
#include "base/temporary_name.h"
#include "fsops/cut_off_writes.h"
#include "fsops/file_copy.h"
#include "fsops/file_identity.h"
#include "fsops/in_place_journal.h"
#include "fsops/kept_copy_name.h"
#include "fsops/walk_place.h"
#include "support/command_test.h"
#include "support/file_command_test.h"
#include "support/private_folders.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Call = testing::FaultyFileSystem::Call;

const std::string kOld(300'000, 'o');
const std::string kNew(200'000, 'n');

struct stat status_of(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info;
}

FileIdentity identity_of(const fs::path& path) {
  const dorvex::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return found_file(fd.get()).value_or(FoundFile{}).identity;
}

class InPlaceJournal : public testing::FileCommandTest {
 protected:
  fs::path target() const { return dir.path() / "notes.txt"; }

  // The target with two links, copied over in a child that is killed before it cuts the target to the new
  // content's length: the file then holds the new bytes, then the rest of the old ones.
  void kill_a_write_half_way() {
    write_text(target(), kOld);
    fs::create_hard_link(target(), dir.path() / "second link");
    write_text(dir.path() / "new.txt", kNew);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      harness.files.fail({});
      // the first cut is the kept copy's, the second the target's
      harness.files.before(Call::ftruncate, 2, [] { ::raise(SIGKILL); });
      const CancelFlag cancel = std::make_shared<dorvex::JobControl>();
      copy_file(harness.files, (dir.path() / "new.txt").string(), ItemPath::plain(target().string()), cancel, [](std::uint64_t) {});
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    harness.files.fail({});
    ASSERT_EQ(read_text(target()), kNew + kOld.substr(kNew.size()));
  }

  std::vector<std::string> named(std::string_view marker) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name.find(marker) != std::string::npos) found.push_back(name);
    }
    return found;
  }

  std::string restored() { return testing::outcome(call("fs_restored", Json::object())); }
};

TEST_F(InPlaceJournal, TheNextWriteIntoTheFolderPutsTheOldContentBackIntoTheSameFileThenTidiesUp) {
  kill_a_write_half_way();
  const ino_t inode = status_of(target()).st_ino;
  ASSERT_EQ(named(".tbrx-old-").size(), 1u);
  ASSERT_EQ(named(".tbrx-part-").size(), 1u);
  ASSERT_EQ(testing::journal_entries().size(), 1u);

  // Only a write into that folder looks; the dead write's part file and copy go after the file is whole.
  ASSERT_EQ(testing::outcome(fs_write_piece(dir.path() / "other.txt", "other", "t1", false, true)), "null");
  EXPECT_EQ(read_text(target()), kOld);
  EXPECT_EQ(status_of(target()).st_ino, inode);
  EXPECT_EQ(status_of(target()).st_nlink, 2u);
  EXPECT_EQ(named(".tbrx-"), std::vector<std::string>{});
  EXPECT_EQ(testing::journal_entries(), std::vector<std::string>{});
  EXPECT_EQ(restored(), R"([{"path":")" + target().string() + R"(","failure":null}])");
  EXPECT_EQ(restored(), "[]");
}

TEST_F(InPlaceJournal, AFileThatTookTheNameOrIsGoneKeepsWhatItIsAndTheOldContentStaysInItsCopyToldOnce) {
  const struct {
    const char* label;
    std::function<void()> change;
  } changes[] = {
      {"another file took the name",
       [this] {
         write_text(dir.path() / "saved elsewhere", "saved elsewhere");
         fs::rename(dir.path() / "saved elsewhere", target());
       }},
      {"the file is gone",
       [this] {
         fs::remove(target());
         fs::remove(dir.path() / "second link");
       }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.label);
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    kill_a_write_half_way();
    const std::string kept = (dir.path() / named(".tbrx-old-").front()).string();
    c.change();
    const std::string now = fs::exists(target()) ? read_text(target()) : "";
    restore_cut_off_writes(dorvex::system_file_system());
    EXPECT_EQ(fs::exists(target()) ? read_text(target()) : "", now);
    EXPECT_EQ(read_text(kept), kOld);
    EXPECT_EQ(testing::journal_entries(), std::vector<std::string>{});
    EXPECT_EQ(restored(), R"([{"path":")" + target().string() + R"(","failure":{"kind":"changedAfterCrash","name":")" +
                              kept + R"("}}])");
    // Told once: not at the next start, nor by the tidying up of dead writers' files, which never takes it.
    restore_cut_off_writes(dorvex::system_file_system());
    ASSERT_EQ(testing::outcome(fs_write_piece(dir.path() / "other.txt", "other", "t1", false, true)), "null");
    EXPECT_EQ(restored(), "[]");
    EXPECT_EQ(read_text(kept), kOld);
  }
}

TEST_F(InPlaceJournal, TheEntryAndCopyOfAWriterThatRunsAreLeftAlone) {
  write_text(target(), kOld);
  const std::string name = dorvex::process_mark() + "w1";
  const std::string kept = kept_copy_beside(target().string(), name + "k1");
  write_text(kept, kOld);
  write_text(target(), kNew);
  const std::string part = dorvex::temporary_path(target().string(), "w1");
  write_text(part, kNew);
  {
    JournalEntry entry(dorvex::system_file_system(), name, target().string(), identity_of(target()), kept, part,
                       identity_of(part));
    entry.kept_made(identity_of(kept));
    entry.overwriting();
    ASSERT_EQ(testing::journal_entries(), std::vector<std::string>{name});
    restore_cut_off_writes(dorvex::system_file_system());
    ASSERT_EQ(testing::outcome(fs_write_piece(dir.path() / "other.txt", "other", "t1", false, true)), "null");
    EXPECT_EQ(read_text(target()), kNew);
    EXPECT_EQ(read_text(kept), kOld);
    EXPECT_EQ(testing::journal_entries().size(), 1u);
    EXPECT_EQ(restored(), "[]");
  }
  EXPECT_EQ(testing::journal_entries(), std::vector<std::string>{});
}

// Where the journal cannot be written (here a file stands where its folder goes), a write in place goes on
// without crash protection, and the page hears it once: which file, and why.
TEST_F(InPlaceJournal, AWriteInPlaceWithoutItsJournalIsToldOnce) {
  write_text(target(), kOld);
  fs::create_hard_link(target(), dir.path() / "second link");
  // Written with its journal first: the word about a journal that fails is for the first write after one that
  // had it.
  ASSERT_EQ(testing::outcome(fs_write_piece(target(), kNew, "t1", false, true)), "null");
  const fs::path journal = *journal_folder();
  fs::remove_all(journal);
  write_text(journal, "not a folder");
  EXPECT_EQ(testing::outcome(fs_write_piece(target(), "second", "t2", false, true)), "null");
  EXPECT_EQ(testing::outcome(fs_write_piece(target(), "third", "t3", false, true)), "null");
  fs::remove(journal);
  EXPECT_EQ(read_text(target()), "third");
  EXPECT_EQ(status_of(target()).st_nlink, 2u);
  EXPECT_EQ(restored(), R"([{"path":")" + target().string() +
                            R"(","failure":{"kind":"writtenUnprotected","reason":{"kind":"exists"}}}])");
}

// A copy below a walk's root writes through its folder's descriptor; the journal names the file as a later start
// finds it.
TEST_F(InPlaceJournal, AWriteThroughAFoldersDescriptorIsNamedByTheFoldersOwnPath) {
  fs::create_directories(dir.path() / "sub");
  const fs::path file = dir.path() / "sub" / "notes.txt";
  write_text(file, kOld);
  const std::vector<std::string> below{"sub", "notes.txt"};
  const ItemPath item = reach_below(dir.path().string(), below, Reach::entry);
  ASSERT_TRUE(item.path.starts_with("/proc/self/fd/")) << item.path;
  const std::string name = dorvex::process_mark() + "w1";
  const std::string part = dorvex::temporary_path(item.path, "w1");
  write_text(part, kNew);
  JournalEntry entry(dorvex::system_file_system(), name, item.path, identity_of(file),
                     kept_copy_beside(item.path, "k1"), part, identity_of(part));
  const std::vector<std::string> entries = testing::journal_entries();
  ASSERT_EQ(entries, std::vector<std::string>{name});
  const dorvex::UniqueFd fd(::open((*journal_folder() + "/" + entries.front()).c_str(), O_RDONLY | O_CLOEXEC));
  const std::optional<JournalRecord> record = read_journal_entry(fd.get());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->target, file.string());
  EXPECT_EQ(record->kept, kept_copy_beside(file.string(), "k1"));
  EXPECT_EQ(record->part, dorvex::temporary_path(file.string(), "w1"));
  EXPECT_EQ(record->part_identity, identity_of(part));
}

}  // namespace
}  // namespace qv
