/*
 * Checks the fs_hash command, which answers a regular file's sha256, sha1 and size as one JSON
 * object. Calls go through CommandTest::call_at with an op number registered in
 * harness.state->op_registry. Progress messages go to a channel and are read back with
 * harness.channel_messages.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kChannel = 31;

class FsHash : public testing::CommandTest {
 protected:
  Reply hash(const fs::path& path, std::uint32_t op = 1) { return call_at("fs_hash", path, {{"op", op}}); }
  Reply hash_with_progress(const fs::path& path) {
    // Clearing harness.received first means channel_messages sees only this call's messages.
    harness.received.clear();
    return call_at("fs_hash", path, {{"op", 1}, {"progress", {{kChannelKey, kChannel}}}});
  }
};

TEST_F(FsHash, KnownDigests) {
  std::ofstream(dir.path() / "empty");
  std::ofstream(dir.path() / "abc") << "abc";
  // One whole piece, then the read that finds the end.
  std::ofstream(dir.path() / "piece") << std::string(1 << 20, 'a');
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"empty",
       R"({"sha256":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855","sha1":"da39a3ee5e6b4b0d3255bfef95601890afd80709","size":0})"},
      {"abc",
       R"({"sha256":"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad","sha1":"a9993e364706816aba3e25717850c26c9cd0d89d","size":3})"},
      {"piece",
       R"({"sha256":"9bc1b2a288b26af7257a36277ae3816a7d4f16e89c1e7e77d0a5c48bad62b360","sha1":"454027d64e3b855735552d42230eea1cbd645fa0","size":1048576})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hash(dir.path() / c.name).body_text(), c.expected) << c.name;
  }
}

// Each message carries the bytes hashed since the previous one, sent each time 8 MiB more have
// been read. For example, 20 MiB + 5 gives messages at 8 and 16 MiB, and the last 4 MiB + 5 bytes
// are never reported.
TEST_F(FsHash, ProgressTellsTheBytesHashedSinceTheLastMessageEveryEightMiB) {
  constexpr std::uint64_t kMiB = 1 << 20;
  const struct {
    std::uint64_t size;
    std::vector<Json> messages;
  } cases[] = {
      {0, {}},
      {8 * kMiB - 1, {}},
      {8 * kMiB, {8 * kMiB}},
      {20 * kMiB + 5, {8 * kMiB, 8 * kMiB}},
  };
  for (const auto& c : cases) {
    const fs::path file = dir.path() / ("sparse" + std::to_string(c.size));
    std::ofstream{file};
    // resize_file grows the empty file to the wanted size with zero bytes, so no content has to be
    // written.
    fs::resize_file(file, c.size);
    const Reply reply = hash_with_progress(file);
    ASSERT_TRUE(reply.ok()) << testing::failure_text(reply.failure());
    EXPECT_EQ(reply.json()["size"], c.size);
    EXPECT_EQ(harness.channel_messages(kChannel), c.messages) << c.size;
  }
}

TEST_F(FsHash, OnlyRegularFilesAreHashed) {
  fs::create_directory(dir.path() / "folder");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  // A folder and a fifo are refused as accessDenied, and a missing path as notFound.
  EXPECT_EQ(testing::outcome(hash(dir.path() / "folder")), R"({"kind":"accessDenied"})");
  EXPECT_EQ(testing::outcome(hash(dir.path() / "fifo")), R"({"kind":"accessDenied"})");
  EXPECT_EQ(testing::outcome(hash(dir.path() / "missing")), R"({"kind":"notFound"})");
  // None of the failed calls leaves op 1 registered.
  EXPECT_FALSE(harness.state->op_registry.contains(1));
}

TEST_F(FsHash, ACancelBeforeTheStartAnswersCancelledAndRemovesTheEntry) {
  std::ofstream(dir.path() / "abc") << "abc";
  EXPECT_TRUE(harness.call("fs_cancel", {{"op", 5}}).ok());
  // A cancel sent before the hash starts turns it into a cancelled failure.
  EXPECT_EQ(testing::outcome(hash(dir.path() / "abc", 5)), R"({"kind":"cancelled"})");
  EXPECT_FALSE(harness.state->op_registry.contains(5));
  // With the entry removed, the same op number hashes normally again, as the start of the answer
  // shows.
  EXPECT_EQ(hash(dir.path() / "abc", 5).body_text().substr(0, 11), R"({"sha256":")");
}

}  // namespace
}  // namespace qv
