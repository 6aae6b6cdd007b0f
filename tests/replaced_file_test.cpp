// A file written or copied over an existing one stays that file: its owner and group, extended attributes and
// hard links are kept, by giving them to the new file or, where that cannot be, by writing the content into the
// old file in place. A file a user may write, in a folder the user may not, is written in place as well.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "fsops/cut_off_writes.h"
#include "fsops/file_copy.h"
#include "fsops/file_write.h"
#include "fsops/io_failure.h"
#include "support/command_test.h"
#include "support/file_command_test.h"
#include "support/killed_child.h"
#include "support/other_user.h"
#include "support/private_folders.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Call = testing::FaultyFileSystem::Call;
using Fault = testing::FaultyFileSystem::Fault;

constexpr const char* kNewContent = "the new content, longer than the old";

struct stat status_of(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info;
}

std::optional<std::string> attribute(const fs::path& path, const char* name) {
  char value[256];
  const ssize_t size = ::lgetxattr(path.c_str(), name, value, sizeof value);
  if (size < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(size));
}

class ReplacedFiles : public testing::FileCommandTest {
 protected:
  std::string replace(bool copy) {
    const fs::path target = dir.path() / "kept.txt";
    if (!copy) return testing::outcome(fs_write_piece(target, kNewContent, "t1", false, true));
    write_text(dir.path() / "source.txt", kNewContent);
    fs::permissions(dir.path() / "source.txt", fs::perms(0644));
    return testing::outcome(fs_copy_file(dir.path() / "source.txt", target));
  }
};

TEST_F(ReplacedFiles, KeepTheirOwnerAttributesAndLinks) {
  if (!testing::can_switch_users()) GTEST_SKIP() << "only root may give a file to another user";
  const fs::path target = dir.path() / "kept.txt";
  const bool attributes_kept_here = ::setxattr(dir.path().c_str(), "user.probe", "1", 1, 0) == 0 || errno != ENOTSUP;
  const struct {
    const char* label;
    std::function<void()> prepare;
    std::function<void(const std::string& label)> check;
  } cases[] = {
      {"another user's file",
       [&] { ASSERT_EQ(::chown(target.c_str(), testing::kNobody, testing::kNobody), 0); },
       [&](const std::string& label) {
         EXPECT_EQ(status_of(target).st_uid, testing::kNobody) << label;
         EXPECT_EQ(status_of(target).st_gid, testing::kNobody) << label;
       }},
      {"extended attributes",
       [&] {
         ASSERT_EQ(::setxattr(target.c_str(), "user.note", "kept", 4, 0), 0);
         ASSERT_EQ(::setxattr(target.c_str(), "user.xdg.origin.url", "https://example.org/", 20, 0), 0);
       },
       [&](const std::string& label) {
         EXPECT_EQ(attribute(target, "user.note"), "kept") << label;
         EXPECT_EQ(attribute(target, "user.xdg.origin.url"), "https://example.org/") << label;
       }},
      {"two hard links",
       [&] { fs::create_hard_link(target, dir.path() / "linked2.txt"); },
       [&](const std::string& label) {
         EXPECT_EQ(read_text(dir.path() / "linked2.txt"), kNewContent) << label;
         EXPECT_EQ(status_of(target).st_nlink, 2u) << label;
       }},
      {"an owner that cannot be given back",
       [&] {
         ASSERT_EQ(::chown(target.c_str(), testing::kNobody, testing::kNobody), 0);
         harness.files.fail({{Call::fchown, 1, EPERM}});
       },
       [&](const std::string& label) {
         EXPECT_EQ(status_of(target).st_uid, testing::kNobody) << label;
         EXPECT_EQ(harness.files.calls(Call::fchown), 1u) << label;
       }},
  };
  for (const bool copy : {false, true}) {
    for (const auto& c : cases) {
      const std::string label = std::string(c.label) + (copy ? ", copied" : ", written");
      // A file system without user attributes has none to keep.
      if (std::string(c.label) == "extended attributes" && !attributes_kept_here) continue;
      fs::remove_all(dir.path());
      fs::create_directories(dir.path());
      write_text(target, "the old content");
      fs::permissions(target, fs::perms(0640));
      harness.files.fail({});
      c.prepare();
      const ino_t inode = status_of(target).st_ino;
      ASSERT_EQ(replace(copy), "null") << label;
      EXPECT_EQ(read_text(target), kNewContent) << label;
      c.check(label);
      if (std::string(c.label) != "another user's file" && std::string(c.label) != "extended attributes") {
        EXPECT_EQ(status_of(target).st_ino, inode) << label << ": written in place";
      }
      if (!copy) {
        EXPECT_EQ(status_of(target).st_mode & 07777, 0640u) << label;
      }
      EXPECT_EQ(part_files(dir.path()), std::vector<std::string>{}) << label;
    }
  }
}

// Another program appends to the file while its old content is copied aside: the write stops before it
// overwrites anything, and the file keeps that program's change (which the copy would not hold).
TEST_F(ReplacedFiles, AChangeMadeWhileTheOldContentIsKeptAsideStays) {
  const fs::path target = dir.path() / "kept.txt";
  const auto write_over_the_file_read = [&] {
    Json header = {{"drive", "C"}, {"path", components_of(target)}, {"tag", "t1"}, {"append", false},
                   {"last", true}, {"mtime", 0}, {"base", base_of(target)}};
    return testing::outcome(harness.wait_reply(harness.send(
        "fs_write", kNewContent, "application/octet-stream", {{"x-tbrx", testing::uri_component(json_text(header))}})));
  };
  const struct {
    const char* label;
    std::function<std::string()> replace;
  } cases[] = {
      {"written", [&] { return replace(false); }},
      {"copied", [&] { return replace(true); }},
      {"written over the file the page read", write_over_the_file_read},
  };
  for (const auto& c : cases) {
    write_text(target, "the old content");
    fs::remove(dir.path() / "linked2.txt");
    fs::create_hard_link(target, dir.path() / "linked2.txt");  // kept only by writing in place
    const ino_t inode = status_of(target).st_ino;
    harness.files.fail({});
    // the first cut is the kept copy's, once its bytes are in
    harness.files.before(Call::ftruncate, 1, [&] { std::ofstream(target, std::ios::app) << " and more"; });
    EXPECT_EQ(c.replace(), R"({"kind":"changedOnDisk","name":"kept.txt"})") << c.label;
    EXPECT_EQ(read_text(target), "the old content and more") << c.label;
    EXPECT_EQ(status_of(target).st_ino, inode) << c.label;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      if (entry.path().filename().string().find(".tbrx-") != std::string::npos) left.push_back(entry.path());
    }
    EXPECT_EQ(left, std::vector<std::string>{}) << c.label;
  }
}

// As an ordinary user: a folder of root's (0755) holds a file of root's that everyone may write (0666).
TEST_F(ReplacedFiles, AWritableFileInAFolderTheUserCannotWriteIsWrittenInPlace) {
  if (!testing::can_switch_users()) GTEST_SKIP() << "needs root to act as an ordinary user";
  fs::permissions(dir.path(), fs::perms(0755));
  const fs::path folder = dir.path() / "root-only";
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms(0755));
  const fs::path target = folder / "shared-notes.txt";
  write_text(dir.path() / "source.txt", kNewContent);
  fs::permissions(dir.path() / "source.txt", fs::perms(0644));
  // The user's own state folder takes the kept copy of the old content.
  const fs::path state = dir.path() / "state";
  fs::create_directory(state);
  fs::permissions(state, fs::perms(0777));
  const auto leftovers = [&state] {
    std::vector<std::string> found;
    for (const fs::path& folder : {fs::path("/tmp"), state / "com.talvern.quorvastile" / "kept"}) {
      if (!fs::exists(folder)) continue;
      for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".shared-notes.txt.tbrx-")) found.push_back(entry.path());
      }
    }
    return found;
  };
  for (const bool copy : {false, true}) {
    const std::string label = copy ? "copied" : "written";
    write_text(target, "the old notes");
    fs::permissions(target, fs::perms(0666));
    const std::string outcome = testing::as_user(testing::kNobody, [&]() -> std::string {
      ::setenv("TMPDIR", "/tmp", 1);
      ::setenv("XDG_STATE_HOME", state.c_str(), 1);
      dorvex::FileSystem& files = dorvex::system_file_system();
      try {
        if (copy) {
          const CancelFlag cancel = std::make_shared<dorvex::JobControl>();
          copy_file(files, (dir.path() / "source.txt").string(), ItemPath::plain(target), cancel, [](std::uint64_t) {});
        } else {
          PartWrites writes;
          const std::string data = kNewContent;
          WritePiece whole;
          whole.last = true;
          write_piece(files, writes, ItemPath::plain(target), "t1", whole,
                      {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
        }
      } catch (const FsError& error) {
        return json_text(fs_failure(error).json());
      }
      return "null";
    });
    EXPECT_EQ(outcome, "null") << label;
    EXPECT_EQ(read_text(target), kNewContent) << label;
    EXPECT_EQ(status_of(target).st_uid, 0u) << label;
    EXPECT_EQ(status_of(target).st_mode & 07777, 0666u) << label;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << label;
    EXPECT_EQ(leftovers(), std::vector<std::string>{}) << label;
  }
}

// There the kept copy goes to the user's state folder and the part file to the temporary folder: a write that a
// crash cuts off is put back from them too, by the next write into the file's folder, and they go.
TEST_F(ReplacedFiles, ACutOffWriteIntoAFolderTheUserCannotWriteIsPutBackToo) {
  if (!testing::can_switch_users()) GTEST_SKIP() << "needs root to act as an ordinary user";
  const std::string old_content = "the old notes, longer than the new content that comes";
  fs::permissions(dir.path(), fs::perms(0755));
  const fs::path folder = dir.path() / "root-only";
  fs::create_directory(folder);
  const fs::path target = folder / "cut-notes.txt";
  write_text(target, old_content);
  fs::permissions(target, fs::perms(0666));
  write_text(dir.path() / "source.txt", kNewContent);
  fs::permissions(dir.path() / "source.txt", fs::perms(0644));
  const fs::path state = dir.path() / "state";
  fs::create_directory(state);
  fs::permissions(state, fs::perms(0777));
  const std::string outcome = testing::as_user(testing::kNobody, [&]() -> std::string {
    ::setenv("TMPDIR", "/tmp", 1);
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    if (!testing::copy_killed_half_way(dir.path() / "source.txt", target)) return "not cut off";
    // A write into another folder leaves it alone; the next write into the file's folder puts it back.
    const std::string elsewhere = dir.path().string();
    restore_cut_off_writes(dorvex::system_file_system(), &elsewhere);
    if (!testing::told_crash_notices().empty() || read_text(target) == old_content) return "restored from elsewhere";
    const std::string near = folder.string();
    restore_cut_off_writes(dorvex::system_file_system(), &near);
    std::string told;
    for (const std::string& line : testing::told_crash_notices()) told += line;
    return told;
  });
  EXPECT_EQ(outcome, target.string() + ": put back");
  EXPECT_EQ(read_text(target), old_content);
  std::vector<std::string> left;
  for (const fs::path& place : {fs::path("/tmp"), state / "com.talvern.quorvastile" / "kept",
                                state / "com.talvern.quorvastile" / "in-place"}) {
    if (!fs::exists(place)) continue;
    for (const auto& entry : fs::directory_iterator(place)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".cut-notes.txt.tbrx-") || place.filename() == "in-place") left.push_back(name);
    }
  }
  EXPECT_EQ(left, std::vector<std::string>{});
}

}  // namespace
}  // namespace qv
