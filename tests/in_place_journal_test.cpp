// What the journal of writes in place does after a writer was killed half-way through the file (SIGKILL, in a
// child): the next write into that folder puts the old content back into the same file before anything of the
// dead write goes, and fs_restored tells the page once. A copy is never removed while its writer runs, nor
// written into a file that took the name since or is gone; its old content then stays where fs_restored said,
// once. A write in place that goes on without its journal entry is told once too.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/temporary_name.h"
#include "fsops/crash_notices.h"
#include "fsops/cut_off_writes.h"
#include "fsops/file_copy.h"
#include "fsops/file_identity.h"
#include "fsops/in_place_journal.h"
#include "fsops/kept_copy_name.h"
#include "fsops/walk_place.h"
#include "support/command_test.h"
#include "support/file_command_test.h"
#include "support/killed_child.h"
#include "support/other_user.h"
#include "support/private_folders.h"
#include "support/same_bytes.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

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
    ASSERT_TRUE(testing::copy_killed_half_way(dir.path() / "new.txt", target()));
    ASSERT_TRUE(testing::same_bytes(read_text(target()), kNew + kOld.substr(kNew.size())));
  }

  std::vector<std::string> named(std::string_view marker) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name.find(marker) != std::string::npos) found.push_back(name);
    }
    return found;
  }

  // What fs_restored answers, without the notices' ids; each is then shown (fs_restored_shown), so that it goes.
  std::string restored() {
    const Reply reply = call("fs_restored", Json::object());
    if (!reply.ok()) return testing::outcome(reply);
    Json notices = Json::parse(reply.body_text());
    Json ids = Json::array();
    for (Json& notice : notices) {
      ids.push_back(notice["id"]);
      notice.erase("id");
    }
    EXPECT_EQ(testing::outcome(call("fs_restored_shown", {{"ids", ids}})), "null");
    return json_text(notices);
  }

  // The answer of `work`, run in a process of its own: another run of the program.
  static std::string in_another_run(const std::function<std::string()>& work) {
    int channel[2];
    if (::pipe(channel) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(channel[0]);
      const std::string answer = work();
      const bool sent = ::write(channel[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
      ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    return answer;
  }
};

TEST_F(InPlaceJournal, TheNextWriteIntoTheFolderPutsTheOldContentBackIntoTheSameFileThenTidiesUp) {
  kill_a_write_half_way();
  const ino_t inode = status_of(target()).st_ino;
  ASSERT_EQ(named(".tbrx-old-").size(), 1u);
  ASSERT_EQ(named(".tbrx-part-").size(), 1u);
  ASSERT_EQ(testing::journal_entries().size(), 1u);

  // Only a write into that folder looks; the dead write's part file and copy go after the file is whole.
  ASSERT_EQ(testing::outcome(fs_write_piece(dir.path() / "other.txt", "other", "t1", false, true)), "null");
  EXPECT_TRUE(testing::same_bytes(read_text(target()), kOld));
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
    std::string failure;  // after the kept copy's name
  } changes[] = {
      // The file itself stays under its other name as the crash left it.
      {"another file took the name",
       [this] {
         write_text(dir.path() / "saved elsewhere", "saved elsewhere");
         fs::rename(dir.path() / "saved elsewhere", target());
       },
       R"(","names":["second link"]})"},
      {"the file is gone",
       [this] {
         fs::remove(target());
         fs::remove(dir.path() / "second link");
       },
       R"("})"},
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
    EXPECT_TRUE(testing::same_bytes(read_text(kept), kOld));
    EXPECT_EQ(testing::journal_entries(), std::vector<std::string>{});
    const std::string kind = c.failure.starts_with(R"(",)") ? "notPutBack" : "changedAfterCrash";
    EXPECT_EQ(restored(), R"([{"path":")" + target().string() + R"(","failure":{"kind":")" + kind + R"(","name":")" +
                              kept + c.failure + "}]");
    // Told once: not at the next start, nor by the tidying up of dead writers' files, which never takes it.
    restore_cut_off_writes(dorvex::system_file_system());
    ASSERT_EQ(testing::outcome(fs_write_piece(dir.path() / "other.txt", "other", "t1", false, true)), "null");
    EXPECT_EQ(restored(), "[]");
    EXPECT_TRUE(testing::same_bytes(read_text(kept), kOld));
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
    EXPECT_TRUE(testing::same_bytes(read_text(target()), kNew));
    EXPECT_TRUE(testing::same_bytes(read_text(kept), kOld));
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

// A notice waits until the page has shown it: a run whose start put the file back and that no page asked, and a
// run whose page asked but was gone before it showed the answer, leave it to the next.
TEST_F(InPlaceJournal, ANoticeWaitsUntilThePageHasShownIt) {
  kill_a_write_half_way();
  EXPECT_EQ(in_another_run([] {
              restore_cut_off_writes(dorvex::system_file_system());
              return std::string("started");
            }),
            "started");
  EXPECT_TRUE(testing::same_bytes(read_text(target()), kOld));
  const auto heard = [] {
    std::string paths;
    for (const WaitingNotice& waiting : take_crash_notices()) paths += waiting.notice.target + ";";
    return paths;
  };
  EXPECT_EQ(in_another_run(heard), target().string() + ";");
  EXPECT_EQ(restored(), R"([{"path":")" + target().string() + R"(","failure":null}])");
  EXPECT_EQ(in_another_run(heard), "");
}

// Where the journal cannot be written, a write in place goes on without it, and the page hears that at once. A
// crash that cuts such a write off is told at the next start: which file may be half written, and where its old
// content is. Nothing can prove what the files are, so nothing is done to them.
TEST_F(InPlaceJournal, AWriteWithoutItsJournalThatACrashCutOffIsToldAtTheNextStart) {
  const fs::path journal = *journal_folder();
  fs::create_directories(journal.parent_path());
  write_text(journal, "not a folder");
  const std::string unprotected =
      R"({"path":")" + target().string() + R"(","failure":{"kind":"writtenUnprotected","reason":{"kind":"exists"}}})";
  {
    // While the write runs, its crash is not told.
    write_text(target(), kOld);
    const std::string part = dorvex::temporary_path(target().string(), "w1");
    write_text(part, kNew);
    JournalEntry entry(dorvex::system_file_system(), dorvex::process_mark() + "w1", target().string(),
                       identity_of(target()), kept_copy_beside(target().string(), "k1"), part, identity_of(part));
    entry.overwriting();
    EXPECT_EQ(restored(), "[" + unprotected + "]");
    fs::remove(part);
  }
  fs::remove(target());
  journal_works();
  kill_a_write_half_way();
  const fs::path kept = dir.path() / named(".tbrx-old-").at(0);
  restore_cut_off_writes(dorvex::system_file_system());
  EXPECT_EQ(restored(), "[" + unprotected + R"(,{"path":")" + target().string() +
                            R"(","failure":{"kind":"mayBeCutOff","name":")" + kept.string() + R"("}}])");
  EXPECT_TRUE(testing::same_bytes(read_text(target()), kNew + kOld.substr(kNew.size())));
  EXPECT_TRUE(testing::same_bytes(read_text(kept), kOld));
  EXPECT_EQ(named(".tbrx-part-").size(), 1u);
  restore_cut_off_writes(dorvex::system_file_system());
  EXPECT_EQ(restored(), "[]");
}

// An ordinary user's file made read-only after the crash cannot be written back: it stays as the crash left it, the
// page hears so, with the names it has, and its old content stays in its copy.
TEST_F(InPlaceJournal, AFileThatCannotBeWrittenBackIsToldWithItsNames) {
  if (!testing::can_switch_users()) GTEST_SKIP() << "needs root to act as an ordinary user";
  fs::permissions(dir.path(), fs::perms(0755));
  const fs::path mine = dir.path() / "mine";
  const fs::path state = dir.path() / "state";
  for (const fs::path& folder : {mine, state}) {
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), testing::kNobody, testing::kNobody), 0);
  }
  const fs::path file = mine / "notes.txt";
  const std::string told = testing::as_user(testing::kNobody, [&] {
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    write_text(file, kOld);
    fs::create_hard_link(file, mine / "second link");
    write_text(mine / "new.txt", kNew);
    if (!testing::copy_killed_half_way(mine / "new.txt", file)) return std::string("not cut off");
    fs::permissions(file, fs::perms(0444));
    restore_cut_off_writes(dorvex::system_file_system());
    std::string lines;
    for (const std::string& line : testing::told_crash_notices()) lines += line;
    return lines;
  });
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(mine)) {
    if (entry.path().filename().string().find(".tbrx-old-") != std::string::npos) kept.push_back(entry.path());
  }
  ASSERT_EQ(kept.size(), 1u) << told;
  EXPECT_EQ(told, file.string() + R"(: {"kind":"notPutBack","name":")" + kept.front().string() +
                      R"(","names":["notes.txt","second link"]})");
  EXPECT_TRUE(testing::same_bytes(read_text(file), kNew + kOld.substr(kNew.size())));
  EXPECT_TRUE(testing::same_bytes(read_text(kept.front()), kOld));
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
