/*
 * Tests copying one file through the fs_copy call and through copy_file directly. The checks cover
 * progress messages, the cancel flag, metadata, refusals, source changes, links and the absence of
 * leftover part files. Sources are sparse files with marks at chosen offsets, so a lost or shifted
 * byte shows up. Up to kThreshold - 1 bytes the copy is one job with one progress message. From
 * kThreshold on, it goes in 8 MiB pieces, with a message and a cancel check between pieces.
 * Replies and messages are read from the FileCommandTest harness by call id.
 */
#include "fsops/file_copy.h"
#include "fsops/io_failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/file_command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// 64 MiB, that is 67,108,864 bytes: the smallest size the cases below copy in pieces.
constexpr std::uint64_t kThreshold = 64ull << 20;

// A sparse file with a few marks, so a copy that loses or moves bytes shows.
void make_source(const fs::path& path, std::uint64_t size) {
  ::close(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  // The mark at 8 MiB - 2 spans bytes 8,388,606 to 8,388,609 and so crosses the first piece
  // boundary. The marks at size / 3 and size - 4 catch an offset or a tail going wrong.
  const std::uint64_t marks[] = {0, size / 3, (8ull << 20) - 2, size - 4};
  for (const std::uint64_t at : marks) {
    // Skips marks that would not fit. For 1000 bytes that leaves 0, 333 and 996; a size under 4
    // gets no marks at all.
    if (size < 4 || at > size - 4) continue;
    ASSERT_EQ(::pwrite(fd, "mark", 4, static_cast<off_t>(at)), 4);
  }
  ::close(fd);
}

class FileCopy : public testing::FileCommandTest {
 protected:
  // Compares the files in 1 MiB chunks and stops at the first chunk whose length or bytes differ.
  // The files match only when both streams run out on the same read.
  static bool same_contents(const fs::path& a, const fs::path& b) {
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    std::vector<char> one(1 << 20);
    std::vector<char> two(1 << 20);
    while (first && second) {
      first.read(one.data(), static_cast<std::streamsize>(one.size()));
      second.read(two.data(), static_cast<std::streamsize>(two.size()));
      if (first.gcount() != second.gcount() || !std::equal(one.begin(), one.begin() + first.gcount(), two.begin())) {
        return false;
      }
    }
    return !first && !second;
  }

  // Sends fs_copy and returns its call id; the reply and messages are read from the harness.
  std::uint64_t send_copy(const Json& from, const Json& to, std::uint32_t op = 1) {
    // The "op" number ties the copy to an fs_cancel with the same number, as the cancel test does
    // with 77. Progress is sent on channel 5.
    return harness.send_json("fs_copy", {{"fd", "C"}, {"fp", from}, {"td", "C"}, {"tp", to}, {"op", op},
                                         {"progress", {{"__channel__", 5}}}});
  }
  Reply copy(const std::string& from, const std::string& to, std::vector<Json>* messages = nullptr) {
    const auto id = send_copy(below(from), below(to));
    // Waits for the reply before collecting messages, so every progress message of the call is
    // already there.
    Reply reply = harness.wait_reply(id);
    if (messages != nullptr) *messages = messages_of(id);
    return reply;
  }
};

// kThreshold - 1 gives one message with the whole size. kThreshold gives 8 messages of 8 MiB,
// because 8 × 8,388,608 = 67,108,864. An empty file still reports one message of 0. The target is
// filled first, so each case also shows that a file already there is replaced in full.
TEST_F(FileCopy, OneSystemCopyBelowTheThresholdAndPiecesFromIt) {
  const struct {
    std::uint64_t size;
    std::vector<Json> messages;
  } cases[] = {
      {kThreshold - 1, {kThreshold - 1}},
      {kThreshold, std::vector<Json>(8, Json(8u << 20))},
      {0, {0}},
  };
  for (const auto& c : cases) {
    make_source(dir.path() / "source", c.size);
    write_text(dir.path() / "target", "replaced");
    std::vector<Json> messages;
    ASSERT_EQ(error_of(copy("source", "target", &messages)), "<ok: null>") << c.size;
    EXPECT_EQ(messages, c.messages) << c.size;
    EXPECT_EQ(fs::file_size(dir.path() / "target"), c.size);
    EXPECT_TRUE(same_contents(dir.path() / "source", dir.path() / "target")) << c.size;
    EXPECT_TRUE(part_files(dir.path()).empty());
  }
}

TEST_F(FileCopy, ModeAndTimesComeAlong) {
  write_text(dir.path() / "source", "abc");
  // Sets the set-user-id bit on top of 0751; the copy is expected to carry 0751 without it.
  fs::permissions(dir.path() / "source", fs::perms(04751));
  const struct timespec times[2] = {{1'500'000'000, 250'000'000}, {1'600'000'000, 123'456'789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir.path() / "source").c_str(), times, 0), 0);
  // The target's folders "deep/er" do not exist beforehand, so the copy creates them.
  ASSERT_TRUE(copy("source", "deep/er/target").ok());
  struct stat info {};
  ASSERT_EQ(::stat((dir.path() / "deep/er/target").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0751u);  // never the set-id bits
  EXPECT_EQ(info.st_atim.tv_sec, times[0].tv_sec);
  EXPECT_EQ(info.st_atim.tv_nsec, times[0].tv_nsec);
  EXPECT_EQ(info.st_mtim.tv_sec, times[1].tv_sec);
  EXPECT_EQ(info.st_mtim.tv_nsec, times[1].tv_nsec);
}

TEST_F(FileCopy, ACancelBeforeTheStartCopiesNothing) {
  make_source(dir.path() / "source", kThreshold);
  write_text(dir.path() / "target", "untouched");
  // The cancel is sent before the copy with op 77 exists, and the copy is still refused as
  // cancelled without a single message.
  ASSERT_TRUE(call("fs_cancel", {{"op", 77}}).ok());
  const auto id = send_copy(below("source"), below("target"), 77);
  EXPECT_EQ(error_of(harness.wait_reply(id)), R"({"kind":"cancelled"})");
  EXPECT_TRUE(messages_of(id).empty());
  EXPECT_EQ(read_text(dir.path() / "target"), "untouched");
  EXPECT_TRUE(part_files(dir.path()).empty());

  // A copy below the threshold is one uninterrupted job: the same cancel does not stop it.
  make_source(dir.path() / "small", 1000);
  // Reuses op 77 after the cancel: a copy below the threshold is never checked, so it completes
  // and replaces the target.
  const auto small = send_copy(below("small"), below("target"), 77);
  EXPECT_EQ(error_of(harness.wait_reply(small)), "<ok: null>");
  EXPECT_EQ(fs::file_size(dir.path() / "target"), 1000u);
}

TEST_F(FileCopy, ACancelBetweenPiecesStopsAtTheNextCheck) {
  make_source(dir.path() / "source", kThreshold + 5);
  write_text(dir.path() / "target", "untouched");
  // Calls copy_file directly, so the progress callback can cancel between the first piece and the
  // next.
  const CancelFlag cancel = std::make_shared<dorvex::JobControl>();
  std::vector<std::uint64_t> messages;
  const auto cancel_after_first = [&](std::uint64_t bytes) {
    messages.push_back(bytes);
    cancel->cancel();
  };
  try {
    copy_file(dorvex::system_file_system(), dir.path() / "source", ItemPath::plain(dir.path() / "target"), cancel,
              cancel_after_first);
    ADD_FAILURE() << "the copy was not cancelled";
  } catch (const FsError& error) {
    EXPECT_EQ(fs_failure(error).kind(), FailureKind::cancelled);
  }
  // Only the first 8 MiB piece is reported; the cancel check before the second piece stops the
  // copy, and the target keeps its old text.
  EXPECT_EQ(messages, std::vector<std::uint64_t>{8u << 20});
  EXPECT_EQ(read_text(dir.path() / "target"), "untouched");
  EXPECT_TRUE(part_files(dir.path()).empty());
}

TEST_F(FileCopy, AcrossFileSystemsThroughTheBuffer) {
  const testing::MemoryFolder memory;
  if (!memory.on_other_device_than(dir.path())) {
    GTEST_SKIP() << "needs /dev/shm on a file system other than " << dir.path();
  }
  // Both sizes are used: one below the threshold and one 3 bytes over it, which sends a short last
  // piece.
  for (const std::uint64_t size : {std::uint64_t{100'000}, kThreshold + 3}) {
    make_source(memory.path / "source", size);
    const auto id = send_copy(components_of(memory.path / "source"), below("target"));
    ASSERT_EQ(error_of(harness.wait_reply(id)), "<ok: null>");
    std::uint64_t reported = 0;
    // The pieces' progress messages must add up to the full size.
    for (const Json& message : messages_of(id)) reported += message.get<std::uint64_t>();
    EXPECT_EQ(reported, size);
    EXPECT_TRUE(same_contents(memory.path / "source", dir.path() / "target")) << size;
  }
}

TEST_F(FileCopy, AFailedWriteLeavesTheTargetAndNoPartFile) {
  make_source(dir.path() / "source", 2 << 20);
  write_text(dir.path() / "target", "untouched");
  // The limit object lives only inside the lambda, around the copy call. The 2 MiB source goes
  // over the 1 MiB limit and fails as tooLarge.
  const Reply reply = [&] {
    const testing::FileSizeLimit limit(1 << 20);
    return copy("source", "target");
  }();
  EXPECT_EQ(error_of(reply), R"({"kind":"tooLarge"})");
  EXPECT_EQ(read_text(dir.path() / "target"), "untouched");
  EXPECT_TRUE(part_files(dir.path()).empty());
}

TEST_F(FileCopy, RefusalsTouchNothing) {
  write_text(dir.path() / "file", "precious");
  fs::create_hard_link(dir.path() / "file", dir.path() / "hard");
  fs::create_symlink(dir.path() / "file", dir.path() / "soft");
  fs::create_directory(dir.path() / "folder");
  fs::create_directory_symlink(dir.path() / "folder", dir.path() / "folder-link");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  const struct {
    std::string from;
    std::string to;
    std::string error;
  } cases[] = {
      {"file", "file", R"({"kind":"sameFile"})"},
      {"file", "hard", R"({"kind":"sameFile"})"},
      {"soft", "file", R"({"kind":"sameFile"})"},
      {"file", "soft", R"({"kind":"sameFile"})"},
      {"folder", "x", R"({"kind":"isFolder"})"},
      {"fifo", "x", R"({"kind":"accessDenied"})"},
      {"missing", "x", R"({"kind":"notFound"})"},
      {"file", "file/x", R"({"kind":"exists"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(copy(c.from, c.to)), c.error) << c.from << " -> " << c.to;
  EXPECT_EQ(read_text(dir.path() / "file"), "precious");
  EXPECT_FALSE(fs::exists(dir.path() / "x"));
  EXPECT_TRUE(part_files(dir.path()).empty());

  // The target is checked before the source is looked at.
  const Reply root = harness.wait_reply(send_copy(below("missing"), Json::array()));
  EXPECT_EQ(error_of(root), R"({"kind":"invalidPath"})");

  // "." names the folder it stands in (the drive root at the top), never a file of that name.
  for (const Json& to : {Json::array({"."}), below(".")}) {
    EXPECT_EQ(error_of(harness.wait_reply(send_copy(below("file"), to))), R"({"kind":"dotName"})") << to;
  }
  // The "." cases target the drive root "/", so no part file may be left there.
  EXPECT_TRUE(part_files("/").empty());
}

// Another program cuts the source short while it is copied: the copy must not pass for the whole file.
TEST_F(FileCopy, ASourceCutShortWhileCopiedFails) {
  using Call = testing::FaultyFileSystem::Call;
  const struct {
    const char* label;
    std::uint64_t size;
    // Counts calls to the kernel range copy from 1.
    unsigned cut_before;  // which call of the kernel copy
  } cases[] = {
      {"in one go", 3 << 20, 1},
      {"between pieces", kThreshold + 5, 2},
  };
  for (const auto& c : cases) {
    make_source(dir.path() / "source", c.size);
    write_text(dir.path() / "target", "untouched");
    harness.files.fail({});
    // Cuts the source to 1 MiB just before the chosen range-copy call: the first call for 3 MiB,
    // the second for a size over the threshold. In both cases the copy must notice the shorter
    // file.
    harness.files.before(Call::copy_range, c.cut_before,
                         [&] { ASSERT_EQ(::truncate((dir.path() / "source").c_str(), 1 << 20), 0); });
    EXPECT_EQ(error_of(copy("source", "target")), R"({"kind":"sourceChanged"})") << c.label;
    EXPECT_EQ(read_text(dir.path() / "target"), "untouched") << c.label;
    EXPECT_TRUE(part_files(dir.path()).empty()) << c.label;
  }
}

// Links are copied as links with the same text, never followed: to a file, to a folder (its contents never
// read), a relative one up the tree, one that leads nowhere, one that leads out of the tree. The copy keeps the
// link's own time; a taken name is kept or replaced as asked.
TEST_F(FileCopy, LinksStayLinksWithTheirText) {
  fs::create_directories(dir.path() / "tree" / "docs");
  write_text(dir.path() / "tree" / "docs" / "a.txt", "a");
  write_text(dir.path() / "outside.txt", "outside");
  const std::pair<const char*, std::string> links[] = {
      {"file-link", "docs/a.txt"},
      {"docs-link", "docs"},
      {"up", ".."},
      {"dangling", "nowhere"},
      {"out", (dir.path() / "outside.txt").string()},
  };
  fs::create_directory(dir.path() / "copy");
  for (const auto& [name, text] : links) {
    const fs::path link = dir.path() / "tree" / name;
    fs::create_symlink(text, link);
    // The link's own times are set with AT_SYMLINK_NOFOLLOW, and the copy's lstat must show the
    // same modification time.
    const struct timespec times[2] = {{1'500'000'000, 0}, {1'600'000'000, 250'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, link.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    std::vector<Json> messages;
    ASSERT_EQ(error_of(copy(std::string("tree/") + name, std::string("copy/") + name, &messages)), "<ok: null>") << name;
    const fs::path copied = dir.path() / "copy" / name;
    ASSERT_TRUE(fs::is_symlink(copied)) << name;
    EXPECT_EQ(fs::read_symlink(copied).string(), text) << name;
    struct stat info {};
    ASSERT_EQ(::lstat(copied.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1'600'000'000) << name;
    // A link copy sends no progress messages.
    EXPECT_TRUE(messages.empty()) << name;
  }
  EXPECT_TRUE(part_files(dir.path() / "copy").empty());

  // A taken name: kept when asked, else replaced by the link; the file a link leads to is never replaced by it.
  write_text(dir.path() / "copy" / "taken", "old");
  const auto copy_to = [&](const std::string& from, const std::string& to, bool replace) {
    return error_of(call("fs_copy", {{"fd", "C"}, {"fp", below(from)}, {"td", "C"}, {"tp", below(to)}, {"op", 1},
                                     {"progress", {{"__channel__", 1}}}, {"replace", replace}}));
  };
  // With replace false, the exists failure carries the taken name, and the file keeps its text.
  EXPECT_NE(copy_to("tree/file-link", "copy/taken", false).find(R"({"exists":{"name":"taken")"), std::string::npos);
  EXPECT_EQ(read_text(dir.path() / "copy" / "taken"), "old");
  EXPECT_EQ(copy_to("tree/file-link", "copy/taken", true), "<ok: null>");
  EXPECT_EQ(fs::read_symlink(dir.path() / "copy" / "taken"), "docs/a.txt");
  // "out" leads to outside.txt by an absolute path, so copying it onto that file, or onto itself,
  // is refused as sameFile.
  EXPECT_EQ(copy_to("tree/out", "outside.txt", true), R"({"kind":"sameFile"})");
  EXPECT_EQ(copy_to("tree/out", "tree/out", true), R"({"kind":"sameFile"})");
  EXPECT_EQ(read_text(dir.path() / "outside.txt"), "outside");
  EXPECT_TRUE(part_files(dir.path() / "copy").empty());
}

// As cp does: the file a link leads to is replaced, the link stays; small and piece-wise copies alike.
TEST_F(FileCopy, OntoALinkTheFileItLeadsToIsReplaced) {
  fs::create_directory(dir.path() / "real");
  fs::create_symlink("real/target", dir.path() / "link");
  // Uses one size below the threshold and one at it, so both the single-job and the piece-wise
  // path write through the link.
  for (const std::uint64_t size : {std::uint64_t{1000}, kThreshold}) {
    write_text(dir.path() / "real/target", "old");
    fs::permissions(dir.path() / "real/target", fs::perms(0600));
    make_source(dir.path() / "source", size);
    ASSERT_EQ(error_of(copy("source", "link")), "<ok: null>") << size;
    EXPECT_TRUE(same_contents(dir.path() / "source", dir.path() / "real/target")) << size;
    EXPECT_EQ(fs::read_symlink(dir.path() / "link"), "real/target");
    // make_source creates the file with mode 0644, while the target starts as 0600.
    EXPECT_EQ(fs::status(dir.path() / "real/target").permissions(), fs::perms(0644));  // the source's
    EXPECT_TRUE(part_files(dir.path() / "real").empty());
  }
  fs::create_symlink("real/missing", dir.path() / "dangling");
  // A target link that leads nowhere is refused as danglingLink; the link stays, and the missing
  // file is not created.
  EXPECT_EQ(error_of(copy("source", "dangling")), R"({"kind":"danglingLink"})");
  EXPECT_EQ(fs::read_symlink(dir.path() / "dangling"), "real/missing");
  EXPECT_FALSE(fs::exists(dir.path() / "real/missing"));
  EXPECT_TRUE(part_files(dir.path()).empty());
}

}  // namespace
}  // namespace qv
