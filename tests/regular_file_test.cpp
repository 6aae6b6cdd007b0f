/*
 * Tests open_regular_file. It accepts plain files, including ones reached through a link, and
 * refuses everything else with an FsError. A FIFO, a folder and a device all come back as
 * accessDenied, and the FIFO is refused without the wait for a writer that opening it would cause.
 * A missing path, or one that goes on below a plain file, comes back as notFound.
 */
#include "fsops/regular_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>
#include <fstream>

#include "fsops/io_failure.h"
#include "support/failure_text.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

// Gives "opened" on success, or else the failure text of the thrown FsError.
std::string refusal(const std::string& path) {
  try {
    open_regular_file(path);
    return "opened";
  } catch (const FsError& error) {
    return testing::failure_text(fs_failure(error));
  }
}

TEST(OpenRegularFile, OnlyRegularFilesOpenAndAFifoNeverBlocks) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "plain") << "abc";
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.path() / "folder");
  std::filesystem::create_symlink(dir.path() / "plain", dir.path() / "link");

  EXPECT_EQ(open_regular_file(dir.path() / "plain").info.st_size, 3);
  EXPECT_EQ(open_regular_file(dir.path() / "link").info.st_size, 3);
  EXPECT_EQ(refusal(dir.path() / "fifo"), R"({"kind":"accessDenied"})");
  EXPECT_EQ(refusal(dir.path() / "folder"), R"({"kind":"accessDenied"})");
  EXPECT_EQ(refusal("/dev/null"), R"({"kind":"accessDenied"})");
  EXPECT_EQ(refusal(dir.path() / "missing"), R"({"kind":"notFound"})");
  EXPECT_EQ(refusal(dir.path() / "plain" / "below"), R"({"kind":"notFound"})");
}

}  // namespace
}  // namespace qv
