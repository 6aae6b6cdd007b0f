/*
 * Tests gio_move_to_trash on files, folder trees and directory links, and checks the kind it
 * reports on failure. A trashed item leaves its path, its content lands under the private trash
 * folder's "files", and a ".trashinfo" under "info" gives its old path. A failure comes back as a
 * reply whose JSON holds only its kind.
 */
#include "platform/gio_trash.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/reply.h"
#include "support/private_folders.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(GioTrash, FilesFoldersAndLinksGoToTheTrashWithTheirInfo) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "note.txt") << "keep me";
  fs::create_directories(dir.path() / "folder" / "inner");
  std::ofstream(dir.path() / "folder" / "inner" / "deep.txt") << "deep";
  fs::create_directory(dir.path() / "target");
  std::ofstream(dir.path() / "target" / "behind.txt") << "behind";
  fs::create_directory_symlink(dir.path() / "target", dir.path() / "link");

  for (const char* name : {"note.txt", "folder", "link"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(gio_move_to_trash(dir.path() / name), std::nullopt);
    // symlink_status looks at the link itself, since its target folder stays where it is.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / name)));
    const fs::path info = testing::private_trash_folder() / "info" / (std::string(name) + ".trashinfo");
    // On failure the message shows the whole info file.
    EXPECT_NE(read_text(info).find("Path=" + (dir.path() / name).string()), std::string::npos) << read_text(info);
  }
  const fs::path files = testing::private_trash_folder() / "files";
  EXPECT_EQ(read_text(files / "note.txt"), "keep me");
  EXPECT_EQ(read_text(files / "folder" / "inner" / "deep.txt"), "deep");
  EXPECT_TRUE(fs::is_symlink(files / "link"));
  // Trashing the link moved only the link, so its target's content is untouched.
  EXPECT_EQ(read_text(dir.path() / "target" / "behind.txt"), "behind");
}

// Told by GIO's code, never by its English: a file system the trash refuses (a system's internal mount, such as
// the shared memory under /dev) says so by its own kind.
TEST(GioTrash, FailuresAreKindsOfTheirOwn) {
  testing::TempDir dir;
  const auto missing = gio_move_to_trash(dir.path() / "missing");
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(json_text(missing->json()), R"({"kind":"notFound"})");
  // The notFound check above has already run when this skips.
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  // The process id keeps the names of parallel runs apart.
  const fs::path internal = "/dev/shm/qv-trash-test-" + std::to_string(::getpid());
  std::ofstream(internal) << "x";
  const auto refused = gio_move_to_trash(internal);
  // Removed before the assertions, so a failed one leaves nothing in shared memory.
  fs::remove(internal);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(json_text(refused->json()), R"({"kind":"trashUnsupported"})");
}

}  // namespace
}  // namespace qv
