// Folder sizes, search and packing in a tree deeper than the longest path the system takes in one call (4,096
// bytes): every level is measured and searched, however long the path to it grows, and a pack says what of it
// does not fit the archive's names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr int kLevels = 120;  // with 50-byte names, paths of 6,000 bytes and more
const std::string kFolderName(50, 'd');

// Makes `levels` folders one inside the other below `top`, each holding "note.txt" of 5 bytes; every step is
// taken from the folder above, as no path reaches the bottom.
void make_deep_tree(const fs::path& top, int levels) {
  fs::create_directory(top);
  int folder = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < levels; ++level) {
    ASSERT_EQ(::mkdirat(folder, kFolderName.c_str(), 0755), 0) << level;
    const int below = ::openat(folder, kFolderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(folder);
    folder = below;
    const int note = ::openat(folder, "note.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_EQ(::write(note, "abcde", 5), 5) << level;
    ::close(note);
  }
  ::close(folder);
}

// Removes such a tree level by level from the top: each level's folder is moved up before its parent goes.
void remove_deep_tree(const fs::path& top) {
  const int above = ::open(top.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string name = top.filename().string();
  for (int step = 0;; ++step) {
    const int folder = ::openat(above, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) break;
    ::unlinkat(folder, "note.txt", 0);
    const std::string next = "up-" + std::to_string(step);
    const bool deeper = ::renameat(folder, kFolderName.c_str(), above, next.c_str()) == 0;
    ::close(folder);
    ::unlinkat(above, name.c_str(), AT_REMOVEDIR);
    if (!deeper) break;
    name = next;
  }
  ::close(above);
}

class DeepTree : public testing::CommandTest {
 protected:
  void SetUp() override {
    testing::CommandTest::SetUp();
    make_deep_tree(dir.path() / "deep", kLevels);
  }
  void TearDown() override { remove_deep_tree(dir.path() / "deep"); }
};

TEST_F(DeepTree, SizesCountEveryLevel) {
  EXPECT_EQ(testing::outcome(call_at("fs_du", dir.path() / "deep", {{"op", 1}})),
            R"({"size":)" + std::to_string(5 * kLevels) + R"(,"files":)" + std::to_string(kLevels) + R"(,"dirs":)" +
                std::to_string(kLevels) + "}");
}

TEST_F(DeepTree, SearchFindsEveryLevelByNameAndByContent) {
  const std::size_t start = testing::components_of(dir.path() / "deep").size();
  for (const Json& needle : {Json(nullptr), Json("BCD")}) {
    const Reply reply = call_at("fs_search", dir.path() / "deep",
                                {{"pattern", needle.is_null() ? "*.txt" : "*"}, {"needle", needle}, {"op", 2},
                                 {"progress", {{kChannelKey, 5}}}});
    ASSERT_TRUE(reply.ok()) << testing::outcome(reply);
    ASSERT_EQ(reply.json().size(), static_cast<std::size_t>(kLevels)) << needle;
    // Depth first: the note of every level before the level below it.
    for (int level = 0; level < kLevels; ++level) {
      const Json& hit = reply.json()[static_cast<std::size_t>(level)];
      EXPECT_EQ(hit["path"].size(), start + static_cast<std::size_t>(level) + 2) << needle;
      EXPECT_EQ(hit["path"].back(), "note.txt");
    }
  }
}

// As the page copies a tree: every folder listed, made in the target and its note copied, each named below the
// roots of the walk; then the deepest note read back.
TEST_F(DeepTree, AWalkBelowItsRootReachesEveryLevel) {
  const std::size_t root = testing::components_of(dir.path()).size();
  const auto at = [&](const std::string& top, const std::vector<std::string>& below) {
    Json path = testing::components_of(dir.path());
    path.push_back(top);
    for (const std::string& name : below) path.push_back(name);
    return path;
  };
  std::vector<std::string> below;
  for (int level = 0; level <= kLevels; ++level) {
    const Reply listing = harness.call("fs_list", {{"drive", "C"}, {"path", at("deep", below)}, {"root", root}});
    ASSERT_TRUE(listing.ok()) << level << testing::outcome(listing);
    EXPECT_EQ(listing.json()["names"].size(), level == 0 ? 1u : level == kLevels ? 1u : 2u) << level;
    const Reply made = harness.call("fs_mkdir", {{"drive", "C"}, {"path", at("copy", below)}, {"root", root}});
    ASSERT_EQ(testing::outcome(made), "null") << level;
    if (level > 0) {
      std::vector<std::string> note = below;
      note.push_back("note.txt");
      const Reply copied = harness.call("fs_copy", {{"fd", "C"}, {"fp", at("deep", note)}, {"fr", root}, {"td", "C"},
                                                    {"tp", at("copy", note)}, {"tr", root}, {"op", level},
                                                    {"progress", {{kChannelKey, 1}}}});
      ASSERT_EQ(testing::outcome(copied), "null") << level;
    }
    below.push_back(kFolderName);
  }
  below.back() = "note.txt";
  const Reply note =
      testing::collect_stream(harness.call("fs_read", {{"drive", "C"}, {"path", at("copy", below)}, {"root", root}}));
  EXPECT_EQ(std::string(note.data().begin(), note.data().end()), "abcde");
  EXPECT_EQ(testing::outcome(call_at("fs_du", dir.path() / "copy", {{"op", 1}})),
            R"({"size":)" + std::to_string(5 * kLevels) + R"(,"files":)" + std::to_string(kLevels) + R"(,"dirs":)" +
                std::to_string(kLevels) + "}");
  remove_deep_tree(dir.path() / "copy");
}

// A .dvx entry name holds at most 4,096 bytes: the pack takes the levels whose names fit and tells, in one
// problem, the first folder left out and how many items below it were left out with it.
TEST_F(DeepTree, APackSaysHowMuchItLeftOutBelowAFolderWhoseNameIsTooLong) {
  constexpr std::size_t kLevelBytes = 1 + 50;  // "/" and the folder's name
  // "deep" and the levels below it; the first that does not fit and everything in it is left out
  constexpr int kFirstLeftOut = static_cast<int>((4096 - 4) / kLevelBytes) + 1;
  constexpr int kItemsLeftOutBelow = 1 + 2 * (kLevels - kFirstLeftOut);  // its note, then a folder and a note per level
  fs::path first_left_out = dir.path() / "deep";
  for (int level = 0; level < kFirstLeftOut; ++level) first_left_out /= kFolderName;

  Json args = testing::location_of(dir.path() / "deep.dvx");
  args["sources"] = Json::array({testing::location_of(dir.path() / "deep")});
  args["level"] = 0;
  args["password"] = nullptr;
  EXPECT_EQ(testing::outcome(harness.call("dvx_create", args)),
            R"({"warnings":[{"kind":"nameTooLongFolderSkipped","name":)" + Json(first_left_out.string()).dump() +
                R"(,"count":)" + std::to_string(kItemsLeftOutBelow) + "}]}");
  const Reply listed = call_at("dvx_index", dir.path() / "deep.dvx", {{"password", nullptr}});
  ASSERT_TRUE(listed.ok()) << testing::outcome(listed);
  EXPECT_EQ(listed.json()["entries"].size(), static_cast<std::size_t>(1 + 2 * (kFirstLeftOut - 1)));
}

}  // namespace
}  // namespace qv
