/*
 * Checks the fs_mkdir command and the parent_folder helper. The Folders fixture sends fs_mkdir for
 * drive C with a path made by below(). error_of turns each answer into text: "<ok: null>" on
 * success, the failure's JSON otherwise. The tests cover making every missing level, stopping
 * partway on a failure, the optional mode and mtime fields, and how links are treated.
 */
#include "fsops/folders.h"

#include <sys/stat.h>

#include "support/file_command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class Folders : public testing::FileCommandTest {
 protected:
  // Sends only drive and path, so no mode or mtime is set. The path is taken as JSON so a test can
  // also pass an empty array.
  std::string mkdir(const Json& path) { return error_of(call("fs_mkdir", {{"drive", "C"}, {"path", path}})); }
};

TEST_F(Folders, MakesEveryMissingLevelAndAcceptsExistingOnes) {
  EXPECT_EQ(mkdir(below("a/b/c")), "<ok: null>");
  EXPECT_TRUE(fs::is_directory(dir.path() / "a/b/c"));
  // Asking again for folders that already exist, whole or in part, is no error.
  EXPECT_EQ(mkdir(below("a/b/c")), "<ok: null>");
  EXPECT_EQ(mkdir(below("a")), "<ok: null>");
  EXPECT_EQ(mkdir(Json::array()), "<ok: null>");
}

TEST_F(Folders, AFileInTheWay) {
  write_text(dir.path() / "file", "x");
  // A file standing at the last level answers exists. The file keeps its content, as the last
  // check shows.
  EXPECT_EQ(mkdir(below("file")), R"({"kind":"exists"})");
  // A file at an inner level answers notFound, not exists.
  EXPECT_EQ(mkdir(below("file/sub")), R"({"kind":"notFound"})");
  // The backslash is kept as an ordinary character of the name. Only the 300-character last level
  // fails.
  EXPECT_EQ(mkdir(below("new/file\\ok/" + std::string(300, 'n'))), R"({"kind":"nameTooLong"})");
  EXPECT_TRUE(fs::is_directory(dir.path() / "new/file\\ok"));  // levels made before a failure stay
  EXPECT_EQ(read_text(dir.path() / "file"), "x");
}

TEST_F(Folders, GivesAFolderItsModeWhetherMadeNowOrThere) {
  const auto mode_of = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
  EXPECT_EQ(error_of(call("fs_mkdir", {{"drive", "C"}, {"path", below("new/shut")}, {"mode", 0500}})), "<ok: null>");
  EXPECT_EQ(mode_of(dir.path() / "new/shut"), fs::perms::owner_read | fs::perms::owner_exec);
  // An existing folder is given the new mode as well. mode_of masks with perms::all, so only the
  // 0750 part of 04750 is compared.
  EXPECT_EQ(error_of(call("fs_mkdir", {{"drive", "C"}, {"path", below("new")}, {"mode", 04750}})), "<ok: null>");
  EXPECT_EQ(mode_of(dir.path() / "new"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  // a link in the folder's place is not followed
  fs::create_directory_symlink(dir.path() / "new", dir.path() / "link");
  // The mode 0700 would have changed the target, but the target keeps its 0750.
  EXPECT_EQ(error_of(call("fs_mkdir", {{"drive", "C"}, {"path", below("link")}, {"mode", 0700}})), R"({"kind":"notFound"})");
  EXPECT_EQ(mode_of(dir.path() / "new"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST_F(Folders, GivesAFolderItsTimeWithOrWithoutAMode) {
  const auto seconds_of = [](const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return std::pair{info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
  };
  // mtime is in milliseconds: 1'577'934'246'500 splits into 1'577'934'246 seconds and 500 ms,
  // which is 500'000'000 ns.
  EXPECT_EQ(error_of(call("fs_mkdir", {{"drive", "C"}, {"path", below("dated")}, {"mtime", 1'577'934'246'500}})), "<ok: null>");
  EXPECT_EQ(seconds_of(dir.path() / "dated"), std::pair(time_t{1'577'934'246}, 500'000'000L));
  // the time goes first: a folder shut by its mode still takes it
  EXPECT_EQ(error_of(call("fs_mkdir", {{"drive", "C"}, {"path", below("shut")}, {"mode", 0}, {"mtime", 1'000'000'000'000}})), "<ok: null>");
  EXPECT_EQ(seconds_of(dir.path() / "shut"), std::pair(time_t{1'000'000'000}, 0L));
  fs::permissions(dir.path() / "shut", fs::perms::owner_all);
}

TEST(ParentFolder, OfAbsolutePaths) {
  const std::pair<std::string, std::string> cases[] = {
      {"/a/b", "/a"}, {"/a", "/"}, {"/", "/"}, {"/a/b/", "/a"},
  };
  // "/" is its own parent, and a trailing slash is passed over before the last level is dropped.
  for (const auto& [path, parent] : cases) EXPECT_EQ(parent_folder(path), parent) << path;
}

}  // namespace
}  // namespace qv
