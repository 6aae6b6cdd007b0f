// Walks must never cross into another mount, bind mounts of the same file system included. The checks run in a
// private mount namespace: the outer test re-runs this binary under `unshare -m` with a bind mount inside a tree.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fsops/folder_size.h"
#include "fsops/io_failure.h"
#include "support/failure_text.h"
#include "fsops/search.h"
#include "fsops/tree_delete.h"
#include "platform/process_launch.h"
#include "support/temp_dir.h"
#include "support/patience.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kFolderVariable = "QV_MOUNT_WALK_FOLDER";

std::string delete_error(const fs::path& parent, const std::string& name) {
  try {
    delete_permanently(parent, name);
    return "deleted";
  } catch (const FsError& error) {
    return testing::failure_text(fs_failure(error));
  }
}

// Disabled in ordinary runs: the test below runs it inside the namespace it sets up.
TEST(MountPointWalkInNamespace, DISABLED_MountsAreCountedAsLinksAndNeverEntered) {
  const char* folder = std::getenv(kFolderVariable);
  ASSERT_NE(folder, nullptr) << "run by MountPointWalk";
  const fs::path dir(folder);
  const CancelFlag cancel = std::make_shared<dorvex::JobControl>();

  const FolderSize totals = folder_size(dir / "tree", cancel);
  EXPECT_EQ(totals.files, 2u);  // "file" and the mount point
  EXPECT_EQ(totals.dirs, 0u);

  SearchRequest request{(dir / "tree").string(), {"tree"}, NamePatterns("*"), ""};
  EXPECT_EQ(search_tree(request, cancel, [](Json) {}).dump(),
            R"([{"path":["tree","file"],"isDir":false},{"path":["tree","mnt"],"isDir":false}])");

  EXPECT_EQ(delete_error(dir / "tree", "mnt"), R"({"kind":"busy"})");
  EXPECT_EQ(delete_error(dir, "tree"), R"({"kind":"busy"})");
  EXPECT_TRUE(fs::exists(dir / "tree" / "mnt" / "secret.txt"));
  std::ofstream(dir / "checked") << "yes";  // tells the outer test that these checks really ran
}

TEST(MountPointWalk, BindMountsInsideATreeStopTheWalks) {
  const auto probe = spawn_process(SpawnSpec{{"unshare", "-m", "true"}, ""});
  const auto probe_status = std::get_if<StartedProcess>(&probe) ? std::get<StartedProcess>(probe).wait_status_for(testing::kPatience)
                                                               : std::nullopt;
  if (!probe_status || !WIFEXITED(*probe_status) || WEXITSTATUS(*probe_status) != 0) {
    GTEST_SKIP() << "no permission for a private mount namespace";
  }
  testing::TempDir dir;
  fs::create_directories(dir.path() / "tree" / "mnt");
  fs::create_directory(dir.path() / "outside");
  std::ofstream(dir.path() / "tree" / "file") << "x";
  std::ofstream(dir.path() / "outside" / "secret.txt") << "keep";

  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string script = "mount --make-rprivate / && mount --bind \"$1\"/outside \"$1\"/tree/mnt && " +
                             std::string(kFolderVariable) + "=\"$1\" exec \"$0\" --gtest_brief=1 " +
                             "--gtest_also_run_disabled_tests --gtest_filter=MountPointWalkInNamespace.*";
  const auto run = spawn_process(SpawnSpec{{"unshare", "-m", "sh", "-c", script, self, dir.path().string()}, ""});
  ASSERT_TRUE(std::holds_alternative<StartedProcess>(run));
  const auto status = std::get<StartedProcess>(run).wait_status_for(testing::kPatience);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(fs::exists(dir.path() / "checked"));
  EXPECT_TRUE(fs::exists(dir.path() / "outside" / "secret.txt"));
}

}  // namespace
}  // namespace qv
