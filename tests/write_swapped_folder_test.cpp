// A write named by its path alone (the editor's save, a zip written back, the page's other writes) into a folder
// another local user owns: once the write's part file shows there, that user renames the folder and puts a link
// to a private folder of ours at its name. The write goes on in the folder it opened and never through the link:
// our own file of that name keeps its content and mode, and nothing of the write is left anywhere.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "support/file_command_test.h"
#include "support/other_user.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOurs = "ours alone";
constexpr int kRuns = 20;

bool holds_part_file(const fs::path& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(listing)) {
    if (std::string_view(entry->d_name).find(".tbrx-") != std::string_view::npos) found = true;
  }
  ::closedir(listing);
  return found;
}

class WriteIntoSwappedFolder : public testing::FileCommandTest {
 protected:
  void SetUp() override {
    if (!testing::can_switch_users()) GTEST_SKIP() << "needs root to act as two users";
    fs::permissions(dir.path(), fs::perms::all);  // shared: every user may rename in it
    fs::create_directories(docs());
    fs::permissions(docs(), fs::perms::owner_all);
  }

  fs::path docs() const { return dir.path() / "docs"; }
  fs::path theirs() const { return dir.path() / "A"; }

  // Their folder with their file, which has a second name: a write over it goes in place.
  void prepare() {
    fs::remove_all(theirs());
    fs::remove_all(dir.path() / "A-was");
    fs::remove_all(docs() / "z.bin");
    write_text(docs() / "z.bin", kOurs);
    fs::permissions(docs() / "z.bin", fs::perms(0600));
    ASSERT_EQ(testing::as_user(testing::kNobody, [this] {
      fs::create_directory(theirs());
      fs::permissions(theirs(), fs::perms::all);
      std::ofstream(theirs() / "z.bin") << "theirs";
      fs::create_hard_link(theirs() / "z.bin", theirs() / "z.bin.too");
      return std::string("ok");
    }), "ok");
  }

  // Their move: as soon as the part file shows, their folder gives way to a link to ours.
  std::function<std::string()> swap_once_written() const {
    return testing::as_user_in_child(testing::kNobody, [this] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      struct stat theirs_now {};
      while (!holds_part_file(theirs())) {
        // too late: the write is done
        const bool written = ::stat((theirs() / "z.bin").c_str(), &theirs_now) == 0 && theirs_now.st_size > 6;
        if (written || std::chrono::steady_clock::now() > until) return std::string("missed");
      }
      fs::rename(theirs(), dir.path() / "A-was");
      fs::create_directory_symlink(docs(), theirs());
      return std::string("swapped");
    });
  }

  Reply write(const std::string& data, bool with_base) {
    Json header = {{"drive", "C"}, {"path", components_of(theirs() / "z.bin")}, {"tag", "w1"},
                   {"append", false}, {"last", true}, {"mtime", 0}};
    if (with_base) header["base"] = base_of(theirs() / "z.bin");
    return harness.wait_reply(harness.send("fs_write", data, "application/octet-stream",
                                           {{"x-tbrx", testing::uri_component(json_text(header))}}));
  }
};

TEST_F(WriteIntoSwappedFolder, NothingOutsideTheFolderOpenedChanges) {
  const std::string data(4 << 20, 'w');
  for (const bool with_base : {false, true}) {
    int swapped = 0;
    int ours_changed = 0;
    for (int run = 0; run < kRuns; ++run) {
      const std::string label = std::string(with_base ? "with its base" : "by its path") + ", run " + std::to_string(run);
      prepare();
      testing::ChildRun attacker(swap_once_written());
      const Reply reply = write(data, with_base);
      const bool swap_seen = attacker.wait() == "swapped";
      swapped += swap_seen;
      const bool ours_kept = read_text(docs() / "z.bin") == kOurs && (fs::status(docs() / "z.bin").permissions() ==
                                                                       fs::perms(0600));
      ours_changed += !ours_kept;
      EXPECT_EQ(std::distance(fs::directory_iterator(docs()), fs::directory_iterator()), 1) << label;
      EXPECT_FALSE(holds_part_file(docs())) << label;
      if (swap_seen) {
        // the write landed in the folder it opened
        EXPECT_EQ(error_of(reply), "<ok: null>") << label;
        EXPECT_TRUE(read_text(dir.path() / "A-was" / "z.bin") == data) << label;
        EXPECT_FALSE(holds_part_file(dir.path() / "A-was")) << label;
      }
    }
    EXPECT_EQ(ours_changed, 0) << (with_base ? "with its base" : "by its path");
    EXPECT_GT(swapped, 0) << "the folder was never swapped while the write ran";
  }
}

}  // namespace
}  // namespace qv
