/*
 * Pins the byte layout of the archive container by writing records into a VectorWriter and
 * comparing exact bytes or sizes. A record is a type byte, a two-byte name length, the name, an
 * eight-byte mtime and a four-byte mode. File records add an eight-byte size, the data and a
 * CRC-32 of the data, and the nine-byte end record carries the entry count. The encryption header
 * is checked field by field and by a parse round trip. ChunkWriter is checked for where it cuts
 * chunks and for its closing zero-length chunk.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "archive/chunk_writer.h"
#include "archive/container.h"
#include "util/crc32.h"
#include "util/little_endian.h"

namespace dorvex {
namespace {

// An unencrypted archive begins with the default-constructed header alone; its 12 bytes open the
// worked example below.
std::vector<std::uint8_t> stored_archive_start() {
  const auto header = ArchiveHeader{}.bytes();
  return {header.begin(), header.end()};
}

// Writes a complete file record: a header with the content size, the raw bytes, then the CRC-32 of
// exactly those bytes.
void write_plain_file(ByteWriter& body, std::string_view name, std::string_view content, std::uint64_t mtime) {
  write_record_header(body, RecordType::file, name, mtime, kModeFile, content.size());
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
  body.write(bytes);
  Crc32 crc;
  crc.update(bytes);
  write_u32(body, crc.value());
}

// The 80 bytes add up as 12 for the header, 19 for the folder record (1 + 2 + 4 + 8 + 4), 40 for
// the file record (1 + 2 + 10 + 8 + 4 + 8 + 3 + 4) and 9 for the end record.
TEST(Container, WorkedExampleIsEightyBytesExactly) {
  VectorWriter out;
  out.write(stored_archive_start());
  write_record_header(out, RecordType::folder, "docs", 1700000000, kModeFolder, std::nullopt);
  write_plain_file(out, "docs/a.txt", "abc", 1700000000);
  write_end_record(out, 2);

  const std::vector<std::uint8_t> expected = {
      0x89, 0x44, 0x56, 0x58, 0x0D, 0x0A, 0x1A, 0x0A, 0x03, 0x00, 0x00, 0x00,  // header
      0x02, 0x04, 0x00, 0x64, 0x6F, 0x63, 0x73,                                // folder docs
      0x00, 0xF1, 0x53, 0x65, 0x00, 0x00, 0x00, 0x00, 0xED, 0x01, 0x00, 0x00,  // mtime, 0o755
      0x01, 0x0A, 0x00, 0x64, 0x6F, 0x63, 0x73, 0x2F, 0x61, 0x2E, 0x74, 0x78, 0x74,  // file docs/a.txt
      0x00, 0xF1, 0x53, 0x65, 0x00, 0x00, 0x00, 0x00, 0xA4, 0x01, 0x00, 0x00,        // mtime, 0o644
      0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                                // size 3
      0x61, 0x62, 0x63, 0xC2, 0x41, 0x24, 0x35,                                      // abc, CRC-32
      0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                          // end, two entries
  };
  EXPECT_EQ(out.bytes().size(), 80u);
  EXPECT_EQ(out.bytes(), expected);
}

TEST(Container, EmptyFileAndFoldersOnly) {
  VectorWriter out;
  // An empty file still gets its eight-byte size field and its four-byte CRC field, both zero.
  write_plain_file(out, "e", "", 0);
  const std::vector<std::uint8_t> empty_file = {0x01, 0x01, 0x00, 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0xA4, 0x01, 0, 0,
                                                0,    0,    0,    0,   0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(out.bytes(), empty_file) << "size 0 is followed directly by the CRC 0";

  VectorWriter folders;
  write_record_header(folders, RecordType::folder, "d", 5, kModeFolder, std::nullopt);
  write_end_record(folders, 1);
  // 16 bytes for the folder record with a one-letter name, plus 9 for the end record.
  EXPECT_EQ(folders.bytes().size(), 1u + 2 + 1 + 8 + 4 + 9) << "no size, data or CRC for a folder";
}

// Salt bytes count up from 1 and nonce-prefix bytes from 0xA0, so each field's start shows in the
// output: the little-endian memory cost at 0, t_cost at 4, the value 4 at 8, the salt at 12 and
// the nonce prefix at 28.
TEST(Container, EncryptionHeaderRoundTrip) {
  EncryptionHeader header;
  for (std::size_t i = 0; i < header.salt.size(); ++i) header.salt[i] = static_cast<std::uint8_t>(i + 1);
  for (std::size_t i = 0; i < header.nonce_prefix.size(); ++i) header.nonce_prefix[i] = static_cast<std::uint8_t>(0xA0 + i);
  const auto bytes = header.bytes();
  EXPECT_EQ(load_le<std::uint32_t>(std::span(bytes).subspan(0, 4)), 65536u);
  EXPECT_EQ(bytes[4], 3);
  EXPECT_EQ(bytes[8], 4);
  EXPECT_EQ(bytes[12], 1);
  EXPECT_EQ(bytes[28], 0xA0);
  const EncryptionHeader parsed = EncryptionHeader::parse(bytes);
  EXPECT_EQ(parsed.salt, header.salt);
  EXPECT_EQ(parsed.nonce_prefix, header.nonce_prefix);
  EXPECT_EQ(parsed.t_cost, 3u);
}

// The chunk lengths a sequence of writes produces, the zero length included; the chunks must carry the bytes
// of the writes in order. `as_one`: each write is announced with its size and produced in three pieces.
std::vector<std::uint32_t> chunk_lengths(const std::vector<std::size_t>& writes, bool as_one) {
  VectorWriter body;
  ChunkWriter chunks(body);
  std::vector<std::uint8_t> written;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const std::vector<std::uint8_t> bytes(writes[i], static_cast<std::uint8_t>(i + 1));
    if (as_one) {
      chunks.write_as_one(bytes.size(), [&](ByteWriter& out) {
        const std::span<const std::uint8_t> all(bytes);
        // For a size of 10 the pieces are 3, 3 and 4 bytes; for a size of 0 all three pieces are
        // empty.
        out.write(all.first(all.size() / 3));
        out.write(all.subspan(all.size() / 3, all.size() / 3));
        out.write(all.subspan(2 * (all.size() / 3)));
      });
    } else {
      chunks.write(bytes);
    }
    written.insert(written.end(), bytes.begin(), bytes.end());
  }
  chunks.finish();
  std::vector<std::uint32_t> lengths;
  std::vector<std::uint8_t> carried;
  // Each chunk is a four-byte little-endian length followed by that many bytes. The zero-length
  // terminator is read like any other chunk, and the walk stops when nothing is left.
  std::span<const std::uint8_t> rest(body.bytes());
  while (!rest.empty()) {
    const auto length = load_le<std::uint32_t>(rest);
    lengths.push_back(length);
    const auto chunk = rest.subspan(4, length);
    carried.insert(carried.end(), chunk.begin(), chunk.end());
    rest = rest.subspan(4 + length);
  }
  // Independently of the lengths, the chunk contents must concatenate to exactly the written bytes
  // in order.
  EXPECT_EQ(carried, written);
  return lengths;
}

// The rows show bytes accumulating until a chunk holds at least 65536. No write in these rows is
// split: 65535 + 2 gives one chunk of 65537, and 40000 + 40000 is cut at 80000 before the 10.
// Every sequence, the empty one included, ends with a zero-length chunk.
TEST(Container, ChunkWriterCutsAtThreshold) {
  struct Case {
    std::vector<std::size_t> writes;
    std::vector<std::uint32_t> lengths;
  };
  const std::vector<Case> cases = {
      {{}, {0}},
      {{10}, {10, 0}},
      {{65535}, {65535, 0}},
      {{65536}, {65536, 0}},
      {{65535, 2}, {65537, 0}},
      {{40000, 40000, 10}, {80000, 10, 0}},
      {{200000}, {200000, 0}},
      {{10, 200000, 5}, {200010, 5, 0}},
  };
  // Both write paths must give the same lengths for every row.
  for (const bool as_one : {false, true}) {
    for (const Case& c : cases) EXPECT_EQ(chunk_lengths(c.writes, as_one), c.lengths) << as_one;
  }
}

// Announcing one byte too few, one byte too many, or far fewer than are written must each throw
// std::logic_error.
TEST(Container, ChunkWrittenAsOneMustHaveItsAnnouncedLength) {
  const std::vector<std::uint8_t> bytes(70000, 7);
  for (const std::size_t announced : {bytes.size() - 1, bytes.size() + 1, std::size_t{100}}) {
    VectorWriter body;
    ChunkWriter chunks(body);
    EXPECT_THROW(chunks.write_as_one(announced, [&](ByteWriter& out) { out.write(bytes); }), std::logic_error)
        << announced;
  }
}

}  // namespace
}  // namespace dorvex
