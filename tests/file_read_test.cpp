/*
 * Exercises the fs_read command through the FileCommandTest harness: plain reads with a limit and
 * an offset, the streamed read of a file longer than one piece, refusals for folders, devices and
 * missing files, the `deflate` and `linkText` variants, and a sparse file too large to read whole.
 * Each test writes its files into the fixture's folder with write_text, reads them back by the
 * path that below gives for the name, and compares the reply's bytes with the content it wrote.
 */
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <thread>

#include "support/file_command_test.h"
#include "support/patience.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class FileRead : public testing::FileCommandTest {
 protected:
  // A discarded Json marks limit or offset as absent, so its key is left out of the request
  // altogether; this differs from sending null, which a case passes as a limit and which still
  // gives the whole file.
  Reply read(const std::string& name, const Json& limit, const Json& offset = Json(Json::value_t::discarded)) {
    Json args = {{"drive", "C"}, {"path", below(name)}};
    if (!limit.is_discarded()) args["limit"] = limit;
    if (!offset.is_discarded()) args["offset"] = offset;
    return call("fs_read", args);
  }
};

// Discarded rather than null, so a case can tell "no key sent" from an explicit null.
const Json kAbsent = Json(Json::value_t::discarded);

// A limit gives the first bytes, an offset the bytes from there on: a large file read piece by piece.
TEST_F(FileRead, LimitsAndOffsetsGiveTheirBytes) {
  // 10 << 20 is 10 MiB, that is 10,485,760 bytes.
  std::string content(10 << 20, '\0');
  // i * 7 alone repeats every 256 bytes. The block index i / 4096 added to it gives the same
  // position in different 4096-byte blocks different bytes, so a read that lands a whole block off
  // still mismatches.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 4096);
  write_text(dir.path() / "ten", content);
  write_text(dir.path() / "empty", "");

  // A limit past the end is cut to the file (20 MiB gives 10 MiB), and a null limit acts as no
  // limit. An offset at or past the end gives zero bytes, even at the u64 maximum. For example,
  // offset 4,194,305 with an 8 MiB limit gives 10,485,760 - 4,194,305 = 6,291,455 bytes, the whole
  // remainder.
  const struct {
    std::string name;
    Json limit;
    Json offset;
    std::size_t expected_size;
  } cases[] = {
      {"ten", 4'194'305, kAbsent, 4'194'305},
      {"ten", 0, kAbsent, 0},
      {"ten", 20 << 20, kAbsent, 10 << 20},
      {"ten", nullptr, kAbsent, 10 << 20},
      {"ten", kAbsent, kAbsent, 10 << 20},
      {"empty", kAbsent, kAbsent, 0},
      {"empty", 5, kAbsent, 0},
      {"ten", 8 << 20, 4'194'305, (10 << 20) - 4'194'305},
      {"ten", 1000, 0, 1000},
      {"ten", 1000, (10 << 20) - 10, 10},
      {"ten", kAbsent, 10 << 20, 0},
      {"ten", 1000, std::numeric_limits<std::uint64_t>::max(), 0},
      {"empty", 5, 3, 0},
  };
  for (const auto& c : cases) {
    const Reply reply = read(c.name, c.limit, c.offset);
    ASSERT_TRUE(reply.ok() && reply.is_bytes()) << error_of(reply);
    const Bytes& data = reply.data();
    // Mirrors the clamp the reply should show. An offset of u64 max becomes 10,485,760, and substr
    // at exactly the size returns an empty string instead of throwing.
    const std::size_t from = c.offset.is_discarded() ? 0 : std::min<std::uint64_t>(c.offset.get<std::uint64_t>(), content.size());
    EXPECT_EQ(data.size(), c.expected_size) << c.name << " " << c.limit << " " << c.offset;
    // Takes its length from the reply, so a wrong size is reported once, by the size check, while
    // this line checks only the position and the bytes.
    EXPECT_TRUE(std::string(data.begin(), data.end()) == content.substr(from, data.size())) << c.name << " " << c.limit << " " << c.offset;
  }
  // A negative offset is refused while the arguments are decoded, with a message that names the
  // field and the u64 type it expects.
  EXPECT_EQ(error_of(read("ten", 5, -1)),
            "invalid args `offset` for command `fs_read`: invalid value: integer `-1`, expected u64");
}

// Counts the entries in /proc/self/fd, which are the open descriptors of this process. The
// descriptor the iterator opens for itself is counted in every call alike, so two counts can be
// compared.
std::size_t open_descriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(FileRead, LargerReadsGoOutInPiecesAndStopWhenThePageGoesAway) {
  // Sized at kPiecesInFlight + 2 whole pieces, so reading all of it takes more pieces than
  // kPiecesInFlight.
  const std::size_t size = (kPiecesInFlight + 2) * kPieceSize;
  std::string content(size, '\0');
  for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 13 + i / 65536);
  write_text(dir.path() / "big", content);
  // The baseline is taken after the file is written and before any read has opened it.
  const std::size_t descriptors = open_descriptors();

  // A limit of exactly one piece is answered as plain bytes in one reply, not as a stream.
  const Reply whole = read("big", kPieceSize);
  ASSERT_TRUE(whole.is_bytes()) << "one piece goes whole: " << error_of(whole);
  EXPECT_EQ(whole.data().size(), kPieceSize);

  // Without a limit the same file comes back as a stream, and expected_size gives the full length
  // before the test takes any piece.
  const std::uint64_t call_id = harness.send_json("fs_read", {{"drive", "C"}, {"path", below("big")}});
  const Reply streamed = harness.wait_streamed_reply(call_id);
  ASSERT_TRUE(streamed.is_stream()) << error_of(streamed);
  EXPECT_EQ(streamed.stream()->expected_size(), size);
  const auto first = streamed.stream()->wait(testing::kPatience);
  ASSERT_EQ(first.kind, StreamReader::Item::Kind::piece);
  const auto bytes = first.piece->bytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content.substr(0, kPieceSize));
  // The page went away after one piece: the reading stops and its file is closed.
  streamed.stream()->close();
  // The file may close some time after close() returns, so the count is polled every 10 ms for up
  // to kPatience; if it never falls back to the baseline, the check after the loop fails.
  const auto end = std::chrono::steady_clock::now() + testing::kPatience;
  while (open_descriptors() > descriptors && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(open_descriptors(), descriptors);
}

// A link to a folder is reported as a folder; a FIFO and /dev/null are refused rather than read.
TEST_F(FileRead, FoldersDevicesAndMissingFiles) {
  fs::create_directory(dir.path() / "folder");
  fs::create_directory_symlink(dir.path() / "folder", dir.path() / "folder-link");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  const struct {
    Json path;
    std::string error;
  } cases[] = {
      {below("folder"), R"({"kind":"isFolder"})"},
      {below("folder-link"), R"({"kind":"isFolder"})"},
      {below("fifo"), R"({"kind":"accessDenied"})"},  // and it returns at once instead of waiting for a writer
      {components_of("/dev/null"), R"({"kind":"accessDenied"})"},
      {below("missing"), R"({"kind":"notFound"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(call("fs_read", {{"drive", "C"}, {"path", c.path}})), c.error) << c.path;
  }
  // These are refused while the arguments are decoded, before the path is looked at, because
  // "missing" alone would otherwise give notFound.
  EXPECT_EQ(error_of(read("missing", -1)),
            "invalid args `limit` for command `fs_read`: invalid value: integer `-1`, expected u64");
  EXPECT_EQ(error_of(read("missing", 1.5)),
            "invalid args `limit` for command `fs_read`: invalid type: floating point `1.5`, expected u64");
}

// Inflates a raw Deflate stream whole.
std::string inflated(const std::uint8_t* data, std::size_t size, std::size_t expected) {
  // windowBits -15 selects raw Deflate, with no zlib or gzip wrapper and the full 32 KiB window.
  z_stream stream{};
  inflateInit2(&stream, -15);
  // One byte more than expected, so output that runs past the expected length shows up as a
  // mismatch instead of being cut off exactly at the right size; for an empty file this also gives
  // a one-byte buffer to write into.
  std::string out(expected + 1, '\0');
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // Z_FINISH asks for everything in one call, and only Z_STREAM_END shows that the input held one
  // complete stream that fit the buffer.
  const int status = inflate(&stream, Z_FINISH);
  // Trims the buffer to the bytes that were actually produced.
  out.resize(out.size() - stream.avail_out);
  inflateEnd(&stream);
  return status == Z_STREAM_END ? out : "<not one whole stream>";
}

// Assembles a little-endian 32-bit value: bytes 10 27 00 00 (hex) give 0x2710 = 10000. The top
// byte is widened to uint32_t before the 24-bit shift so that it cannot reach the sign bit of int.
std::uint32_t le32(const Bytes& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// With `deflate`, a file's CRC-32, its length and its bytes as one raw Deflate stream, whatever was read before
// on the same thread; a level out of range and a file beyond 16 MiB are refused.
TEST_F(FileRead, AFileAsOneDeflateStream) {
  // 2000 short lines whose numbers stay below 1000, a repetitive text that deflates to well under
  // half its size, as the size check below requires.
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\n";
  write_text(dir.path() / "text", text);
  write_text(dir.path() / "empty", "");
  // "text" is read again after "empty", so a stream made after earlier compressed reads on the
  // thread is checked like the first one.
  for (const auto& [name, content] : {std::pair{"text", text}, std::pair{"empty", std::string()}, std::pair{"text", text}}) {
    for (const int level : {1, 6, 9}) {
      const Reply reply = call("fs_read", {{"drive", "C"}, {"path", below(name)}, {"deflate", level}});
      ASSERT_TRUE(reply.ok() && reply.is_bytes()) << error_of(reply);
      const Bytes& data = reply.data();
      // The reply is the CRC-32 at byte 0 and the length at byte 4, both little-endian, followed
      // by the Deflate stream; even the empty file has these 8 bytes.
      ASSERT_GE(data.size(), 8u);
      EXPECT_EQ(le32(data, 0), crc32(0L, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
      EXPECT_EQ(le32(data, 4), content.size());
      EXPECT_EQ(inflated(data.data() + 8, data.size() - 8, content.size()), content) << name << " " << level;
      if (!content.empty()) {
        // Skipped for the empty file, whose stream still takes some bytes and so can never be
        // under half of 0.
        EXPECT_LT(data.size(), content.size() / 2);
      }
    }
  }
  EXPECT_EQ(error_of(call("fs_read", {{"drive", "C"}, {"path", below("text")}, {"deflate", 10}})),
            "invalid args `deflate` for command `fs_read`: a level from 1 to 9");
  // A sparse file of 16,777,217 bytes, one past 16 MiB, made without writing any data.
  std::ofstream(dir.path() / "large").close();
  fs::resize_file(dir.path() / "large", (16u << 20) + 1);
  EXPECT_EQ(error_of(call("fs_read", {{"drive", "C"}, {"path", below("large")}, {"deflate", 6}})), R"({"kind":"tooLarge"})");
}

// With `linkText`, a link's own text, whatever it leads to; what is not a link is refused.
TEST_F(FileRead, ALinksOwnText) {
  write_text(dir.path() / "file", "content");
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink("file", dir.path() / "to-file");
  // The link's text is stored as given; this one resolves to nothing, yet its text can still be
  // read because the link itself is read, not followed.
  fs::create_symlink("../nowhere/x", dir.path() / "dangling");
  fs::create_directory_symlink("folder", dir.path() / "to-folder");
  const std::pair<std::string, std::string> links[] = {{"to-file", "file"}, {"dangling", "../nowhere/x"}, {"to-folder", "folder"}};
  for (const auto& [name, text] : links) {
    const Reply reply = call("fs_read", {{"drive", "C"}, {"path", below(name)}, {"linkText", true}});
    ASSERT_TRUE(reply.ok() && reply.is_bytes()) << name << " " << error_of(reply);
    EXPECT_EQ(std::string(reply.data().begin(), reply.data().end()), text) << name;
  }
  EXPECT_EQ(error_of(call("fs_read", {{"drive", "C"}, {"path", below("missing")}, {"linkText", true}})), R"({"kind":"notFound"})");
  // Only checks that a plain file under linkText is not answered with success; the kind of error
  // is left open.
  EXPECT_NE(error_of(call("fs_read", {{"drive", "C"}, {"path", below("file")}, {"linkText", true}})), "<ok>");
}

TEST_F(FileRead, AFileTooLargeForMemoryIsSaidPlainly) {
  // 100 GB without a byte on the disk: the reading would need more memory than the machine has.
  const fs::path sparse = dir.path() / "huge.img";
  write_text(sparse, "head");
  // Extends the 4-byte file to 100 GB without writing the rest, so the file is sparse.
  fs::resize_file(sparse, 100'000'000'000ull);
  EXPECT_EQ(error_of(read("huge.img", kAbsent)), R"({"kind":"noMemory","name":"huge.img"})");
  // A small limit still works on the same file: the 4 written bytes and then 2 zero bytes from the
  // sparse extension.
  const Reply head = read("huge.img", 6);
  ASSERT_TRUE(head.ok()) << error_of(head);
  // Uses the length constructor, since a string literal alone would stop at the first NUL.
  EXPECT_EQ(std::string(head.data().begin(), head.data().end()), std::string("head\0\0", 6));
}

}  // namespace
}  // namespace qv
