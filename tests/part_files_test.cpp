// What another local user can do to a file being written or copied into a folder both may write into: put a
// file, a FIFO or a link at the part file's name just before it is created, or open the part file to read along
// while it grows. None of it lets them see or change the content, nor makes the target theirs. And a write the
// page never finishes does not keep its part file for the life of the process.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/command_test.h"
#include "support/file_command_test.h"
#include "support/other_user.h"
#include "support/patience.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Call = testing::FaultyFileSystem::Call;

constexpr const char* kSecret = "the secret that must stay ours";

enum class Operation { write_one_piece, write_three_pieces, copy };
enum class Squat { file, fifo, link };

struct stat status_of(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info;
}

class PartFiles : public testing::FileCommandTest {
 protected:
  void SetUp() override {
    if (!testing::can_switch_users()) GTEST_SKIP() << "only root can act as a second user here";
    // A folder every user may write into, as a shared one is.
    fs::permissions(dir.path(), fs::perms::all);
    write_text(dir.path() / "secret.txt", kSecret);
    fs::permissions(dir.path() / "secret.txt", fs::perms(0600));
    squat(dir.path() / "theirs.txt", Squat::file);
  }

  std::string run(Operation operation) {
    const fs::path target = dir.path() / "report.txt";
    switch (operation) {
      case Operation::write_one_piece:
        return testing::outcome(fs_write_piece(target, kSecret, "t1", false, true));
      case Operation::write_three_pieces: {
        const std::string secret = kSecret;
        for (std::size_t piece = 0; piece < 3; ++piece) {
          const Reply reply = fs_write_piece(target, secret.substr(piece * 10, piece == 2 ? std::string::npos : 10), "t1",
                                             piece > 0, piece == 2);
          if (!reply.ok()) return testing::outcome(reply);
        }
        return "null";
      }
      case Operation::copy:
        return testing::outcome(fs_copy_file(dir.path() / "secret.txt", target));
    }
    return "unknown operation";
  }

  // Puts a file (0666), a FIFO or a link to their file at `path` as user nobody.
  static void squat(const fs::path& path, Squat kind) {
    const fs::path theirs = path.parent_path() / "theirs.txt";
    const std::string outcome = testing::as_user(testing::kNobody, [&]() -> std::string {
      switch (kind) {
        case Squat::file: {
          const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
          if (fd < 0 || ::fchmod(fd, 0666) != 0) return "no file";
          ::close(fd);
          return "ok";
        }
        case Squat::fifo:
          return ::mkfifo(path.c_str(), 0666) == 0 ? "ok" : "no fifo";
        case Squat::link:
          return ::symlink(theirs.c_str(), path.c_str()) == 0 ? "ok" : "no link";
      }
      return "unknown squat";
    });
    ASSERT_EQ(outcome, "ok") << path;
  }

  // Has nobody squat at the name of each part file about to be created, `times` times in all.
  std::vector<fs::path>& squat_part_files(Squat kind, int times) {
    harness.files.watch_opens([this, kind, times](const char* path, int flags) {
      const std::string name = fs::path(path).filename().string();
      if ((flags & O_CREAT) == 0 || name.find(".tbrx-part-") == std::string::npos) return;
      if (static_cast<int>(squatted_.size()) >= times) return;
      // a write names its part file through its folder's descriptor, which is this process's own
      const fs::path real = fs::canonical(fs::path(path).parent_path()) / name;
      squat(real, kind);
      squatted_.push_back(real);
    });
    return squatted_;
  }

  // The squatted entries are as nobody left them: nothing written into a file, nothing through a link.
  void expect_untouched(Squat kind, const std::string& label) const {
    for (const fs::path& path : squatted_) {
      const struct stat info = status_of(path);
      EXPECT_EQ(info.st_uid, testing::kNobody) << label;
      switch (kind) {
        case Squat::file:
          EXPECT_TRUE(S_ISREG(info.st_mode) && info.st_size == 0) << label;
          break;
        case Squat::fifo:
          EXPECT_TRUE(S_ISFIFO(info.st_mode)) << label;
          break;
        case Squat::link:
          EXPECT_TRUE(S_ISLNK(info.st_mode)) << label;
          break;
      }
    }
    EXPECT_EQ(status_of(dir.path() / "theirs.txt").st_size, 0) << label;
  }

  void reset() {
    harness.files.fail({});
    for (const fs::path& path : squatted_) fs::remove(path);
    squatted_.clear();
    fs::remove(dir.path() / "report.txt");
  }

 private:
  std::vector<fs::path> squatted_;
};

TEST_F(PartFiles, ANamePutInTheWayByAnotherUserIsNeverWrittenNorTaken) {
  const struct {
    const char* label;
    Squat kind;
  } squats[] = {{"their file", Squat::file}, {"a FIFO", Squat::fifo}, {"a link to their file", Squat::link}};
  for (const auto& s : squats) {
    for (const Operation operation : {Operation::write_one_piece, Operation::write_three_pieces, Operation::copy}) {
      const std::string label = std::string(s.label) + ", operation " + std::to_string(static_cast<int>(operation));
      squat_part_files(s.kind, 1);
      EXPECT_EQ(run(operation), "null") << label;
      EXPECT_EQ(read_text(dir.path() / "report.txt"), kSecret) << label;
      const struct stat report = status_of(dir.path() / "report.txt");
      EXPECT_EQ(report.st_uid, ::geteuid()) << label;
      if (operation == Operation::copy) {
        EXPECT_EQ(report.st_mode & 07777, 0600u) << label;
      }
      expect_untouched(s.kind, label);
      reset();

      // Squatting on every name it tries only makes the operation fail.
      const std::vector<fs::path>& squatted = squat_part_files(s.kind, 1000);
      EXPECT_EQ(run(operation), R"({"kind":"exists"})") << label;
      EXPECT_FALSE(fs::exists(dir.path() / "report.txt")) << label;
      EXPECT_EQ(part_files(dir.path()).size(), squatted.size()) << label;
      expect_untouched(s.kind, label);
      reset();
    }
  }
}

TEST_F(PartFiles, APartFileIsOnlyOursToReadWhileItGrows) {
  const auto expect_private = [this](const std::string& label) {
    const std::vector<std::string> parts = part_files(dir.path());
    ASSERT_EQ(parts.size(), 1u) << label;
    const struct stat info = status_of(dir.path() / parts.front());
    EXPECT_EQ(info.st_uid, ::geteuid()) << label;
    EXPECT_EQ(info.st_mode & 077, 0u) << label;
  };
  ASSERT_EQ(testing::outcome(fs_write_piece(dir.path() / "report.txt", "first half", "t1", false, false)), "null");
  expect_private("write");
  ASSERT_EQ(testing::outcome(fs_write_piece(dir.path() / "report.txt", ", second", "t1", true, true)), "null");
  const mode_t umask = ::umask(0);
  ::umask(umask);
  EXPECT_EQ(status_of(dir.path() / "report.txt").st_mode & 0777, 0666u & ~umask);  // as any new file

  fs::permissions(dir.path() / "secret.txt", fs::perms(0644));
  harness.files.before(Call::copy_range, 1, [&] { expect_private("copy"); });
  EXPECT_EQ(testing::outcome(fs_copy_file(dir.path() / "secret.txt", dir.path() / "copy.txt")), "null");
  EXPECT_GE(harness.files.calls(Call::copy_range), 1u);
  EXPECT_EQ(status_of(dir.path() / "copy.txt").st_mode & 0777, 0644u);
}

// Not run as a second user: a write the page leaves half done.
class AbandonedWrites : public testing::FileCommandTest {};

TEST_F(AbandonedWrites, GoWithTheirPartFileOnceNoPieceCameForAWhile) {
  const fs::path target = dir.path() / "big.bin";
  ASSERT_EQ(testing::outcome(fs_write_piece(target, std::string(1 << 20, 'x'), "t1", false, false)), "null");
  ASSERT_EQ(testing::outcome(fs_write_piece(target, std::string(1 << 20, 'y'), "t1", true, false)), "null");
  ASSERT_EQ(part_files(dir.path()).size(), 1u);
  // Shortened only now: on a busy machine the pause between the two pieces can be long.
  harness.state->part_writes.abandon_after(std::chrono::milliseconds(200));
  const auto give_up = std::chrono::steady_clock::now() + testing::kPatience;
  while (!part_files(dir.path()).empty() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(part_files(dir.path()).empty());
  EXPECT_EQ(testing::outcome(fs_write_piece(target, "z", "t1", true, true)), R"({"kind":"notFound"})");
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace qv
