/*
 * Exercises fs_rename, whose arguments give a source drive and path (fd, fp) and a target drive
 * and path (td, tp). The tests cover moves that make missing target folders and replace files, the
 * errors in the order they are checked, and a move across file systems, which answers false and
 * moves nothing.
 */
#include "support/file_command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class FileRename : public testing::FileCommandTest {
 protected:
  // The target drive is always C; only the source drive varies, which lets the noDrive case be
  // reached.
  Reply rename(const Json& from, const Json& to, const std::string& from_drive = "C") {
    return call("fs_rename", {{"fd", from_drive}, {"fp", from}, {"td", "C"}, {"tp", to}});
  }
};

TEST_F(FileRename, RenamesIntoNewFoldersAndReplacesFiles) {
  write_text(dir.path() / "a", "moved");
  write_text(dir.path() / "b", "replaced");
  EXPECT_EQ(rename(below("a"), below("b")).body_text(), "true");
  EXPECT_EQ(read_text(dir.path() / "b"), "moved");
  // The folders new and sub do not exist yet and are made on the way.
  EXPECT_EQ(rename(below("b"), below("new/sub/c")).body_text(), "true");
  EXPECT_EQ(read_text(dir.path() / "new/sub/c"), "moved");
  // A folder is renamed together with everything inside it.
  EXPECT_EQ(rename(below("new"), below("renamed")).body_text(), "true");
  EXPECT_TRUE(fs::exists(dir.path() / "renamed/sub/c"));
}

TEST_F(FileRename, Errors) {
  fs::create_directory(dir.path() / "full");
  write_text(dir.path() / "full/x", "");
  fs::create_directory(dir.path() / "folder");
  write_text(dir.path() / "file", "");
  const struct {
    Json from;
    Json to;
    std::string from_drive;
    std::string error;
  } cases[] = {
      {Json::array(), below("x"), "??", R"({"kind":"invalidPath"})"},  // before any drive is looked at
      {below("x"), Json::array(), "C", R"({"kind":"invalidPath"})"},
      {below("x"), below("y"), "??", R"({"kind":"noDrive","drive":"??"})"},
      {below("missing"), below("y"), "C", R"({"kind":"notFound"})"},
      {below("file"), below("folder"), "C", R"({"kind":"isFolder"})"},
      {below("folder"), below("full"), "C", R"({"kind":"notEmpty"})"},
      // "." names the folder it stands in (the drive root at the top), never a file of that name
      {below("file"), Json::array({"."}), "C", R"({"kind":"dotName"})"},
      {below("file"), below("."), "C", R"({"kind":"dotName"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(rename(c.from, c.to, c.from_drive)), c.error) << c.from << " -> " << c.to;
  }
  // "file" was the source of the refused isFolder and dotName cases and is still in place.
  EXPECT_TRUE(fs::exists(dir.path() / "file"));
}

TEST_F(FileRename, AcrossDevicesAnswersFalseAndMovesNothing) {
  const testing::MemoryFolder memory;
  // When /dev/shm is on the same file system, there is no cross-device case to test.
  if (!memory.on_other_device_than(dir.path())) {
    GTEST_SKIP() << "needs /dev/shm on a file system other than " << dir.path();
  }
  write_text(memory.path / "file", "stays");
  // The answer is "false", not an error: the rename fails across devices and nothing is copied in
  // its place.
  EXPECT_EQ(rename(components_of(memory.path / "file"), below("there/file")).body_text(), "false");
  EXPECT_EQ(read_text(memory.path / "file"), "stays");
  EXPECT_FALSE(fs::exists(dir.path() / "there/file"));
}

}  // namespace
}  // namespace qv
