/*
 * Checks the fs_remove command, which removes an item permanently, or moves it to the trash when
 * trash is true. The trash is reached through harness.platform. Its trashed list records each path
 * handed to it, and its trash_failure field makes that step fail. outcome gives "null" on success
 * and the failure's JSON otherwise. Paths come from call_at or from location_of, whose "path"
 * array holds a path's components.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::outcome;

class FsRemove : public testing::CommandTest {
 protected:
  Reply remove(const fs::path& path, bool trash) { return call_at("fs_remove", path, {{"trash", trash}}); }
};

TEST_F(FsRemove, DriveRootsAreRefusedWithAndWithoutTrash) {
  for (const bool trash : {false, true}) {
    // An empty path array names the drive root, which is refused before the trash is asked.
    EXPECT_EQ(outcome(harness.call("fs_remove", {{"drive", "C"}, {"path", Json::array()}, {"trash", trash}})),
              R"({"kind":"driveRoot"})")
        << trash;
  }
  // ".." is refused by name checking before anything is removed.
  EXPECT_EQ(outcome(harness.call("fs_remove", {{"drive", "C"}, {"path", {".."}}, {"trash", false}})), R"({"kind":"invalidName","name":".."})");
  // Neither refusal reached the trash.
  EXPECT_TRUE(harness.platform.trashed.empty());
}

// "." would name the folder it stands in: [..., "victim", "."] is refused, and victim stays, as does the root.
TEST_F(FsRemove, ADotComponentIsRefusedWhereverItStands) {
  fs::create_directory(dir.path() / "victim");
  std::ofstream(dir.path() / "victim" / "file.txt") << "kept";
  // Two dot places are tried: "." after victim, and "." before victim.
  Json victim_dot = testing::location_of(dir.path() / "victim")["path"];
  victim_dot.push_back(".");
  Json dot_victim = testing::location_of(dir.path())["path"];
  dot_victim.push_back(".");
  dot_victim.push_back("victim");
  // Below a walk's root (the folder the user chose) the components are opened one by one: "." is refused there too.
  const std::size_t root = testing::location_of(dir.path())["path"].size();
  for (const bool trash : {false, true}) {
    // Paths made of dots alone are refused as well.
    for (const Json& path : {victim_dot, dot_victim, Json::array({"."}), Json::array({".", "."})}) {
      EXPECT_EQ(outcome(harness.call("fs_remove", {{"drive", "C"}, {"path", path}, {"trash", trash}})),
                R"({"kind":"dotName"})")
          << path << trash;
    }
    for (const Json& path : {victim_dot, dot_victim}) {
      // The root field gives the count of leading components that make the walk's root, here the
      // temporary folder, so every dot lies below it.
      EXPECT_EQ(outcome(harness.call("fs_remove", {{"drive", "C"}, {"path", path}, {"trash", trash}, {"root", root}})),
                R"({"kind":"dotName"})")
          << path << trash << " below the root";
    }
  }
  EXPECT_TRUE(fs::exists(dir.path() / "victim" / "file.txt"));
  EXPECT_TRUE(harness.platform.trashed.empty());
}

TEST_F(FsRemove, PermanentDeleteRemovesLinksButNeverWhatIsBehindThem) {
  fs::create_directories(dir.path() / "outside" / "kept");
  std::ofstream(dir.path() / "outside" / "kept" / "file.txt") << "outside";
  fs::create_directories(dir.path() / "tree" / "a" / "b");
  std::ofstream(dir.path() / "tree" / "a" / "b" / "leaf.txt") << "leaf";
  std::ofstream(dir.path() / "tree" / "top.txt") << "top";
  // A folder link inside the tree, one file link and one top-level folder link all point into
  // outside, which must survive.
  fs::create_directory_symlink(dir.path() / "outside", dir.path() / "tree" / "a" / "to-outside");
  fs::create_symlink(dir.path() / "outside" / "kept" / "file.txt", dir.path() / "tree" / "file-link");
  fs::create_directory_symlink(dir.path() / "outside", dir.path() / "folder-link");
  ASSERT_EQ(::mkfifo((dir.path() / "tree" / "fifo").c_str(), 0600), 0);

  // Removing the tree also removes the fifo and both links inside it.
  EXPECT_EQ(outcome(remove(dir.path() / "tree", false)), "null");
  EXPECT_EQ(outcome(remove(dir.path() / "folder-link", false)), "null");

  EXPECT_FALSE(fs::exists(dir.path() / "tree"));
  // symlink_status is needed because exists on the path would follow the link to outside, which
  // still exists.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "folder-link")));
  EXPECT_TRUE(fs::exists(dir.path() / "outside" / "kept" / "file.txt"));
}

TEST_F(FsRemove, PermanentDeleteOfFilesAndItsErrors) {
  std::ofstream(dir.path() / "plain.txt") << "x";
  std::ofstream(dir.path() / "file") << "not a folder";
  EXPECT_EQ(outcome(remove(dir.path() / "plain.txt", false)), "null");
  EXPECT_FALSE(fs::exists(dir.path() / "plain.txt"));
  // Removing a file that is already gone answers notFound.
  EXPECT_EQ(outcome(remove(dir.path() / "plain.txt", false)), R"({"kind":"notFound"})");
  EXPECT_EQ(outcome(remove(dir.path() / "missing" / "x", false)), R"({"kind":"notFound"})");
  // A file used as an inner level also answers notFound.
  EXPECT_EQ(outcome(remove(dir.path() / "file" / "x", false)), R"({"kind":"notFound"})");
}

// rmdir's removal: an empty folder goes; a folder with something in it, a file and a link to a folder stay.
TEST_F(FsRemove, AnEmptyFolderOnlyRemovesNothingElse) {
  fs::create_directories(dir.path() / "empty");
  fs::create_directories(dir.path() / "full" / "inner");
  std::ofstream(dir.path() / "full" / "inner" / "kept.txt") << "kept";
  std::ofstream(dir.path() / "file.txt") << "file";
  fs::create_directory_symlink(dir.path() / "empty", dir.path() / "link");
  // emptyFolder asks for a removal of an empty folder alone, without trash.
  const auto remove_empty = [&](const char* name) {
    return outcome(call_at("fs_remove", dir.path() / name, {{"trash", false}, {"emptyFolder", true}}));
  };
  EXPECT_EQ(remove_empty("full"), R"({"kind":"notEmpty"})");
  // A file and a link to an empty folder both answer notFound, so only a real folder qualifies.
  EXPECT_EQ(remove_empty("file.txt"), R"({"kind":"notFound"})");
  EXPECT_EQ(remove_empty("link"), R"({"kind":"notFound"})");
  EXPECT_EQ(remove_empty("empty"), "null");
  EXPECT_FALSE(fs::exists(dir.path() / "empty"));
  EXPECT_TRUE(fs::exists(dir.path() / "full" / "inner" / "kept.txt"));
  EXPECT_TRUE(fs::exists(dir.path() / "file.txt"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link"));
}

TEST_F(FsRemove, TrashGetsTheItemUnderItsCanonicalParentAndReportsFailures) {
  fs::create_directory(dir.path() / "real");
  fs::create_directory_symlink(dir.path() / "real", dir.path() / "via");
  // item is a link to a path that does not exist, so only the link itself can be trashed.
  fs::create_symlink(dir.path() / "elsewhere", dir.path() / "real" / "item");
  // dir.path() is made canonical because the trashed path is compared with a fully resolved one.
  const fs::path canonical_dir = fs::canonical(dir.path());

  // via is resolved to real, but the last component stays the link item, not the missing target it
  // points to.
  EXPECT_EQ(outcome(remove(dir.path() / "via" / "item", true)), "null");
  ASSERT_EQ(harness.platform.trashed.size(), 1u);
  EXPECT_EQ(harness.platform.trashed[0], (canonical_dir / "real" / "item").string());
  EXPECT_TRUE(fs::is_symlink(dir.path() / "real" / "item"));  // the fake trash moves nothing

  // From here the fake trash fails with trash_unsupported.
  harness.platform.trash_failure = Failure(FailureKind::trash_unsupported);
  // The trash's failure comes back as noTrash, with the trash's own failure as its reason.
  EXPECT_EQ(outcome(remove(dir.path() / "real" / "item", true)),
            R"({"kind":"noTrash","reason":{"kind":"trashUnsupported"}})");
  // A missing parent is also reported as noTrash, with notFound as the reason.
  EXPECT_EQ(outcome(remove(dir.path() / "gone" / "item", true)), R"({"kind":"noTrash","reason":{"kind":"notFound"}})");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "real" / "item"));
}

}  // namespace
}  // namespace qv
