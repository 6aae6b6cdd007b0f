/*
 * Checks the fs_du command, which answers the total size, file count and folder count below a
 * path. The path is sent through CommandTest::call_at. The op number names the running operation
 * in harness.state->op_registry, where fs_cancel can mark it. With a progress channel, interim
 * totals arrive as channel messages that harness.channel_messages reads back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kChannel = 41;

class FsDu : public testing::CommandTest {
 protected:
  Reply du(const fs::path& path, std::uint32_t op = 1) { return call_at("fs_du", path, {{"op", op}}); }
  // Clearing harness.received first means channel_messages sees only this call's messages.
  Reply du_with_progress(const fs::path& path) {
    harness.received.clear();
    return call_at("fs_du", path, {{"op", 1}, {"progress", {{kChannelKey, kChannel}}}});
  }
};

void write_bytes(const fs::path& path, std::size_t count) { std::ofstream(path) << std::string(count, 'x'); }

TEST_F(FsDu, TotalsOfFilesFoldersAndLinks) {
  fs::create_directories(dir.path() / "tree" / "a" / "b");
  fs::create_directory(dir.path() / "tree" / "empty");
  write_bytes(dir.path() / "tree" / "one", 100);
  write_bytes(dir.path() / "tree" / "a" / "two", 20);
  write_bytes(dir.path() / "tree" / "a" / "b" / "three", 3);
  fs::create_directory(dir.path() / "outside");
  write_bytes(dir.path() / "outside" / "big", 5000);
  const std::string target = (dir.path() / "outside").string();
  // The tree's expected totals, worked out: the five files are one, two, three, the link and the
  // fifo. The three folders are a, a/b and empty, so the top folder itself is not counted. The
  // size is 100+20+3 plus the link's own size, the length of its target path; the fifo adds 0.
  fs::create_directory_symlink(target, dir.path() / "tree" / "link");  // one file of the link's own size
  ASSERT_EQ(::mkfifo((dir.path() / "tree" / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "nothing");

  const struct {
    fs::path path;
    Json expected;
  } cases[] = {
      {dir.path() / "tree",
       {{"size", 123 + target.size()}, {"files", 5}, {"dirs", 3}}},
      {dir.path() / "tree" / "one", {{"size", 100}, {"files", 1}, {"dirs", 0}}},
      {dir.path() / "tree" / "link", {{"size", target.size()}, {"files", 1}, {"dirs", 0}}},
      {dir.path() / "nothing", {{"size", 0}, {"files", 0}, {"dirs", 0}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(du(c.path).body_text(), json_text(c.expected)) << c.path;
  }
  // A missing path is a failure, not a zero total.
  const Reply missing = du(dir.path() / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(testing::failure_text(missing.failure()), R"({"kind":"notFound"})");
}

TEST_F(FsDu, ProgressTellsTheTotalsAfterTheFirstFolderAndEverySixteenthAfterIt) {
  // 21 folders to list: the top one and 20 below it, each holding one file of 10 bytes.
  for (int i = 0; i < 20; ++i) {
    fs::create_directories(dir.path() / "tree" / ("d" + std::to_string(i)));
    write_bytes(dir.path() / "tree" / ("d" + std::to_string(i)) / "file", 10);
  }
  // The top folder's 20 subfolders, each with one 10-byte file, total 200 bytes.
  EXPECT_EQ(du_with_progress(dir.path() / "tree").body_text(), R"({"size":200,"files":20,"dirs":20})");
  // The first message follows the top folder's listing: 20 folders seen, no file counted yet. The
  // second follows 16 more folders, with 16 files of 10 bytes. Twenty subfolders do not reach a
  // third message.
  const std::vector<Json> expected{Json::parse(R"({"size":0,"files":0,"dirs":20})"),
                                   Json::parse(R"({"size":160,"files":16,"dirs":20})")};
  EXPECT_EQ(harness.channel_messages(kChannel), expected);

  // A file is no walk: its answer alone.
  EXPECT_EQ(du_with_progress(dir.path() / "tree" / "d0" / "file").body_text(), R"({"size":10,"files":1,"dirs":0})");
  // A file as the start sends no progress message.
  EXPECT_TRUE(harness.channel_messages(kChannel).empty());
}

TEST_F(FsDu, ACancelAnswersWhatWasCountedAndTheEntryIsRemoved) {
  fs::create_directories(dir.path() / "tree" / "sub");
  write_bytes(dir.path() / "tree" / "sub" / "file", 10);
  // The cancel for op 9 comes before the walk starts, so the walk counts nothing and answers zeros
  // rather than a failure.
  EXPECT_TRUE(harness.call("fs_cancel", {{"op", 9}}).ok());
  EXPECT_EQ(du(dir.path() / "tree", 9).body_text(), R"({"size":0,"files":0,"dirs":0})");
  EXPECT_FALSE(harness.state->op_registry.contains(9));

  // A location that cannot be resolved leaves the entry to the page.
  EXPECT_EQ(testing::outcome(harness.call("fs_du", {{"drive", "C"}, {"path", {"a:", ".."}}, {"op", 10}})),
            R"({"kind":"invalidName","name":".."})");
  EXPECT_TRUE(harness.state->op_registry.contains(10));
  // A path that resolves but does not exist fails inside the command, and that failure still
  // removes op 11.
  EXPECT_EQ(testing::outcome(du(dir.path() / "missing", 11)), R"({"kind":"notFound"})");
  EXPECT_FALSE(harness.state->op_registry.contains(11));
}

}  // namespace
}  // namespace qv
