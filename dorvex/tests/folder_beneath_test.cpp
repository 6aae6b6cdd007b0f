// Folders opened below a root, with openat2 and with the per-component fallback of kernels before 5.6: every
// component is entered as a folder, a link or a file among them is refused wherever it stands, and a chain
// longer than one path may be is opened all the same.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "base/folder_beneath.h"
#include "support/scratch_dir.h"

namespace dorvex {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

using Opener = std::variant<UniqueFd, int> (*)(int, std::span<const std::string>, int);

const struct {
  const char* label;
  Opener open;
} kOpeners[] = {{"openat2", open_folder_beneath}, {"stepwise", open_folder_stepwise}};

// The errno of an opening, or 0 with the opened folder's inode in `inode`.
int outcome(std::variant<UniqueFd, int> opened, ino_t* inode = nullptr) {
  if (const int* error = std::get_if<int>(&opened)) return *error;
  struct stat info {};
  if (::fstat(std::get<UniqueFd>(opened).get(), &info) != 0 || !S_ISDIR(info.st_mode)) return -1;
  if (inode != nullptr) *inode = info.st_ino;
  return 0;
}

TEST(FolderBeneath, EntersFoldersOnlyAndNeverALink) {
  const ScratchDir dir;
  dir.make_folder("root/a/b");
  dir.write("root/a/file", "f");
  dir.make_folder("elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", dir / "root/a/link");
  fs::create_directory_symlink("b", dir / "root/a/near");
  const UniqueFd root(::open((dir / "root").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat b {};
  struct stat own {};
  ASSERT_EQ(::stat((dir / "root/a/b").c_str(), &b), 0);
  ASSERT_EQ(::stat((dir / "root").c_str(), &own), 0);
  for (const auto& opener : kOpeners) {
    const auto open = [&](std::vector<std::string> names, int mode = O_PATH) {
      return opener.open(root.get(), names, mode);
    };
    ino_t inode = 0;
    EXPECT_EQ(outcome(open({"a", "b"}, O_RDONLY), &inode), 0) << opener.label;
    EXPECT_EQ(inode, b.st_ino) << opener.label;
    EXPECT_EQ(outcome(open({}), &inode), 0) << opener.label;
    EXPECT_EQ(inode, own.st_ino) << opener.label;
    const std::vector<std::string> through_links[] = {{"a", "link"}, {"a", "near"}, {"a", "link", "x"}};
    for (const std::vector<std::string>& names : through_links) {
      EXPECT_TRUE(is_not_a_folder_error(outcome(open(names)))) << opener.label << " " << names.back();
    }
    EXPECT_TRUE(is_not_a_folder_error(outcome(open({"a", "file"})))) << opener.label;
    EXPECT_EQ(outcome(open({"a", "missing", "b"})), ENOENT) << opener.label;
  }
}

// 300 levels of 30-byte names: 9,300 bytes below the root, more than twice what one path may hold.
TEST(FolderBeneath, OpensAChainLongerThanAnyPath) {
  const ScratchDir dir;
  const std::string name(30, 'n');
  std::vector<std::string> names(300, name);
  int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (std::size_t level = 0; level < names.size(); ++level) {
    ASSERT_EQ(::mkdirat(folder, name.c_str(), 0755), 0);
    const int below = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(folder);
    folder = below;
  }
  ASSERT_EQ(::mkdirat(folder, "bottom", 0755), 0);
  struct stat bottom {};
  ASSERT_EQ(::fstatat(folder, "bottom", &bottom, 0), 0);
  ::close(folder);
  names.push_back("bottom");
  const UniqueFd root(::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (const auto& opener : kOpeners) {
    ino_t inode = 0;
    EXPECT_EQ(outcome(opener.open(root.get(), names, O_RDONLY), &inode), 0) << opener.label;
    EXPECT_EQ(inode, bottom.st_ino) << opener.label;
  }
  // ScratchDir cannot remove what no path reaches: the tree goes level by level from the bottom up.
  for (std::size_t depth = names.size(); depth > 0; --depth) {
    const auto above_names = std::span(names).first(depth - 1);
    const UniqueFd above = std::get<UniqueFd>(open_folder_beneath(root.get(), above_names, O_PATH));
    ASSERT_EQ(::unlinkat(above.get(), names[depth - 1].c_str(), AT_REMOVEDIR), 0) << depth;
  }
}

}  // namespace
}  // namespace dorvex
