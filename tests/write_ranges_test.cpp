// fs_write of a file rebuilt around a small change (a zip): its pieces name ranges of the file they replace,
// which the core copies into the part file between the body's bytes, so those bytes never cross from the page.
// They land byte for byte over several pieces; a file that is not, or no longer, the one the page read (also
// another one of its size and time) fails the write and stays as it is; ranges that do not fit are refused.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "fsops/file_write.h"
#include "fsops/fs_entry.h"
#include "fsops/io_failure.h"
#include "support/file_command_test.h"
#include "support/other_user.h"
#include "support/same_bytes.h"
#include "support/write_header.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

using testing::uri_component;

class WriteRanges : public testing::FileCommandTest {
 protected:
  WriteRanges() : target(dir.path() / "old.zip") {
    old.resize(3 << 20);
    for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>((i * 7919) >> 3);
    write_text(target, old);
  }

  Json header(bool append, bool last, Json ranges = Json::array()) {
    Json piece = {{"drive", "C"}, {"path", below("old.zip")}, {"tag", "r1"}, {"append", append}, {"last", last},
                  {"mtime", 0}};
    if (!append) piece["base"] = base_of(target);
    if (!ranges.empty()) piece["ranges"] = std::move(ranges);
    return piece;
  }
  std::vector<std::string> parts() const { return part_files(dir.path()); }
  Reply write(const Json& hdr, const std::string& body) {
    return harness.wait_reply(
        harness.send("fs_write", body, "application/octet-stream", {{"x-tbrx", uri_component(json_text(hdr))}}));
  }

  const fs::path target;
  std::string old;
};

TEST_F(WriteRanges, RangesLandBetweenTheBodysBytesOverSeveralPieces) {
  // before byte 0, twice before byte 4, and at the body's very end
  ASSERT_TRUE(write(header(false, false, {{0, 100, 1000}, {4, 5000, 2 << 20}, {4, 0, 1}}), "headX").ok());
  EXPECT_TRUE(testing::same_bytes(read_text(target), old));
  ASSERT_EQ(parts().size(), 1u);
  ASSERT_TRUE(write(header(true, false), "middle").ok());
  ASSERT_TRUE(write(header(true, true, {{5, old.size() - 10, 10}}), "tail!").ok());
  const std::string expected = old.substr(100, 1000) + "head" + old.substr(5000, 2 << 20) + old.substr(0, 1) + "X" +
                               "middle" + "tail!" + old.substr(old.size() - 10);
  EXPECT_TRUE(testing::same_bytes(read_text(target), expected));
  EXPECT_TRUE(parts().empty());
}

TEST_F(WriteRanges, AFileChangedSinceThePageReadItIsLeftAsItIs) {
  const auto append_to_it = [this] { std::ofstream(target, std::ios::app | std::ios::binary) << "more"; };
  // the same size and time again: only the status time tells
  const auto written_in_place_with_its_time = [this] {
    struct stat info {};
    ::stat(target.c_str(), &info);
    const int fd = ::open(target.c_str(), O_WRONLY);
    ASSERT_EQ(::pwrite(fd, "CHANGED", 7, 10), 7);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(fd, times);
    ::close(fd);
  };
  const auto replaced_by_a_copy = [this] {
    write_text(dir.path() / "copy", old);
    fs::rename(dir.path() / "copy", target);
  };
  // as cp -p and mv, or rsync -t, leave it: another file of the same size and time
  const auto replaced_by_a_copy_with_its_time = [this] {
    struct stat info {};
    ::stat(target.c_str(), &info);
    write_text(dir.path() / "copy", old);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::utimensat(AT_FDCWD, (dir.path() / "copy").c_str(), times, 0);
    fs::rename(dir.path() / "copy", target);
  };
  const struct {
    const char* label;
    std::function<void(Json&)> stamp_edit;  // what the page says it read
    std::function<void()> before;           // a change after the page read it, before the first piece
    std::function<void()> between;          // a change after the first piece
  } cases[] = {
      {"its size is not the one read", [](Json& base) { base["size"] = base["size"].get<std::uint64_t>() + 1; }, {}, {}},
      {"its time is not the one read", [](Json& base) { base["mtime"] = base["mtime"].get<double>() - 1000; }, {}, {}},
      {"replaced by another file of its size and time before the first piece", {}, replaced_by_a_copy_with_its_time, {}},
      {"written in place before the first piece, its time put back", {}, written_in_place_with_its_time, {}},
      {"appended to between two pieces", {}, {}, append_to_it},
      {"written in place between two pieces, its time put back", {}, {}, written_in_place_with_its_time},
      {"replaced by another file between two pieces", {}, {}, replaced_by_a_copy},
  };
  const std::string changed = R"({"kind":"changedOnDisk","name":"old.zip"})";
  for (const auto& c : cases) {
    write_text(target, old);
    Json first = header(false, false, {{0, 0, 1000}});
    if (c.stamp_edit) c.stamp_edit(first["base"]);
    if (c.before) c.before();
    std::string left = read_text(target);
    const Reply reply = write(first, "new");
    if (!c.between) {
      EXPECT_EQ(error_of(reply), changed) << c.label;
    } else {
      ASSERT_TRUE(reply.ok()) << c.label;
      c.between();
      left = read_text(target);
      EXPECT_EQ(error_of(write(header(true, true), "end")), changed) << c.label;
    }
    EXPECT_TRUE(testing::same_bytes(read_text(target), left)) << c.label;
    EXPECT_TRUE(parts().empty()) << c.label;
  }
}

// A file mounted over the name, from the same file system: nothing about the file read changed, only the name
// now leads to another file, which the write must not take for it.
TEST_F(WriteRanges, AnotherFileMountedAtItsNameIsNotTheFileRead) {
  if (!testing::can_switch_users()) GTEST_SKIP() << "needs root to mount";
  write_text(dir.path() / "other.zip", old);
  const std::string outcome = testing::in_own_mount_namespace([this] {
    struct stat info {};
    ::stat(target.c_str(), &info);
    WritePiece piece;
    piece.base = BaseStamp{static_cast<std::uint64_t>(info.st_size), mtime_millis(info.st_mtim), version_of(info)};
    piece.ranges = {{0, 0, 1000}};
    PartWrites writes;
    const auto bytes = [](const char* text) { return std::span(reinterpret_cast<const std::uint8_t*>(text), 3); };
    try {
      write_piece(dorvex::system_file_system(), writes, ItemPath::plain(target), "m1", piece, bytes("new"));
      if (::mount((dir.path() / "other.zip").c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        return std::string("no mount");
      }
      WritePiece last;
      last.append = true;
      last.last = true;
      write_piece(dorvex::system_file_system(), writes, ItemPath::plain(target), "m1", last, bytes("end"));
    } catch (const FsError& error) {
      return json_text(fs_failure(error).json());
    }
    return std::string("null");
  });
  if (outcome == "no namespace" || outcome == "no mount") GTEST_SKIP() << outcome;
  EXPECT_EQ(outcome, R"({"kind":"changedOnDisk","name":"old.zip"})");
  EXPECT_TRUE(testing::same_bytes(read_text(target), old));
  EXPECT_TRUE(parts().empty());
}

TEST_F(WriteRanges, RangesThatDoNotFitAreRefused) {
  Json appended_base = header(true, true);
  appended_base["base"] = base_of(target);
  Json no_base = header(false, true, {{0, 0, 1}});
  no_base.erase("base");
  const struct {
    Json header;
    std::string error;
  } cases[] = {
      {appended_base, "`base` is named by the first piece, `append` false"},
      {header(false, true, {{3, 0, 1}}), "a range of `ranges` lies outside the body or before the one before it"},
      {header(false, true, {{1, 0, 1}, {0, 0, 1}}), "a range of `ranges` lies outside the body or before the one"},
      {header(false, true, {{0, 1}}), "invalid type for field `ranges`: expected a sequence of [at, offset, length]"},
      {no_base, R"({"kind":"invalidArgument"})"},
      {header(false, true, {{0, old.size() - 1, 2}}), R"({"kind":"invalidArgument"})"},
  };
  for (const auto& c : cases) {
    const std::string error = error_of(write(c.header, "ab"));
    EXPECT_TRUE(error.starts_with(c.error)) << c.header << "\n" << error;
    EXPECT_TRUE(testing::same_bytes(read_text(target), old)) << c.header;
    EXPECT_TRUE(parts().empty()) << c.header;
  }
}

}  // namespace
}  // namespace qv
