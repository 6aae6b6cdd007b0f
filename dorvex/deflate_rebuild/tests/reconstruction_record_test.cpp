/*
 * Tests the packed form of ReconstructionRecord in both directions: a worked 36-byte example, the
 * density classes for the corrections string, the shortest forms of integers and lengths, the
 * alternative headers the reader accepts, malformed inputs refused with InvalidCompressedWrapper,
 * and round trips over the add policies, hash kinds and modes. Most cases patch single bytes of
 * the worked example, so they depend on its field offsets.
 */
#include "reconstruction_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "record_packing.h"
#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fields left unset keep the PredictorParameters defaults, so every comparison covers them as
// well.
ReconstructionRecord zlib_like_record() {
  ReconstructionRecord record;
  PredictorParameters& p = record.parameters;
  p.window_bits = 15;
  p.nice_length = 128;
  p.max_tokens = 16383;
  p.zlib_compatible = true;
  p.max_len3_distance = 4000;
  p.lazy_match = LazyMatch{8, 16};
  p.max_chain = 128;
  p.min_match_length = 3;
  p.hash_algorithm = {HashAlgorithm::Kind::ShiftXor, 0x7FFF, 5};
  record.corrections = {0x80, 0x01, 0x7F, 0x20, 0x00};
  return record;
}

// Bytes 0 to 28 hold the fixed fields. Examples are the window 15 as header 0x04 plus one byte at
// 2 and 3, max_len3_distance 4000 as header 0x02 with 0xA0 0x0F at 11 to 13, and chain 128 at 19
// and 20. The last seven bytes are the corrections: count 5, then 0x00, then the five values
// stored one per byte.
const Bytes zlib_like_bytes{0x00, 0x00, 0x04, 0x0F, 0x00, 0x04, 0x80, 0x00, 0xFF, 0x3F, 0x01, 0x02,
                            0xA0, 0x0F, 0x01, 0x08, 0x00, 0x10, 0x00, 0x04, 0x80, 0x04, 0x03, 0x01,
                            0xFF, 0x7F, 0x04, 0x05, 0x00, 0x05, 0x00, 0x80, 0x01, 0x7F, 0x20, 0x00};

// The bytes after the record's fixed fields, as the packed form of a corrections string.
Bytes packed_corrections(const Bytes& corrections) {
  // Only the corrections differ from the worked example, so everything from byte 29 on belongs to
  // them.
  ReconstructionRecord record = zlib_like_record();
  record.corrections = corrections;
  const Bytes all = write_reconstruction_record(record);
  return Bytes(all.begin() + 29, all.end());
}

TEST(ReconstructionRecord, PacksTheWorkedExampleToItsThirtySixBytes) {
  EXPECT_EQ(write_reconstruction_record(zlib_like_record()), zlib_like_bytes);
  EXPECT_EQ(read_reconstruction_record(zlib_like_bytes), zlib_like_record());
}

TEST(ReconstructionRecord, PacksCorrectionsByTheirDensity) {
  const struct {
    Bytes corrections;
    Bytes packed;
  } cases[] = {
      {{0, 0, 0, 0, 0}, {0x05, 0x0A, 0x00}},
      {{1, 1, 1}, {0x03, 0x0A, 0x07}},
      {{5, 9}, {0x02, 0x05, 0x09}},
      {{0xC8, 0xC9, 0xC8, 0xCA, 0xCB, 0xC8}, {0x06, 0x05, 0xC8, 0x84, 0x03}},
      {{}, {0x00}},
      // Five values per byte in base 3, the last group short.
      {{2, 0, 1, 2, 2, 1, 1}, {0x07, 0x08, 2 + 0 * 3 + 1 * 9 + 2 * 27 + 2 * 81, 1 + 1 * 3}},
      // Fewer than six bytes never use the base form.
      {{200, 201, 202, 203, 204}, {0x05, 0x00, 200, 201, 202, 203, 204}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(packed_corrections(c.corrections), c.packed);
    ReconstructionRecord record = zlib_like_record();
    record.corrections = c.corrections;
    // Each row also goes through a full write and read, so the reader's decoding of every class is
    // checked.
    EXPECT_EQ(read_reconstruction_record(write_reconstruction_record(record)), record);
  }
}

TEST(ReconstructionRecord, WritesIntegersAndLengthsInTheirShortestForm) {
  const struct {
    std::uint32_t value;
    Bytes packed;
  } integers[] = {{0, {0x04, 0x00}},
                  {255, {0x04, 0xFF}},
                  {300, {0x02, 0x2C, 0x01}},
                  {65535, {0x02, 0xFF, 0xFF}},
                  {70000, {0x00, 0x70, 0x11, 0x01, 0x00}}};
  // The headers seen here are 0x04 for one byte, 0x02 for two and 0x00 for four, each
  // little-endian; 70000 needs three bytes and so takes four.
  for (const auto& c : integers) {
    PackedWriter out;
    out.packed_u32(c.value);
    EXPECT_EQ(out.take(), c.packed) << c.value;
  }
  const struct {
    std::size_t count;
    Bytes prefix;
  } lengths[] = {{254, {0xFE}},
                 {255, {0xFF, 0x06, 0xFF}},
                 {300, {0xFF, 0x04, 0x2C, 0x01}},
                 {70000, {0xFF, 0x02, 0x70, 0x11, 0x01, 0x00}}};
  for (const auto& c : lengths) {
    // Values spread over the whole byte range are stored one per byte.
    Bytes spread(c.count, 0x00);
    spread[1] = 0xFF;
    const Bytes packed = packed_corrections(spread);
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + c.prefix.size()), c.prefix) << c.count;
    // The packed size is the length prefix, one further byte and then the count values themselves.
    EXPECT_EQ(packed.size(), c.prefix.size() + 1 + c.count) << c.count;
  }
}

TEST(ReconstructionRecord, ReadsTheAlternativeHeaders) {
  Bytes base_and_value = zlib_like_bytes;
  // max_len3_distance 4000 as a four-byte base 3000 plus a two-byte 1000, then as base 3999 plus one byte 1.
  const Bytes two_part{0x01, 0xB8, 0x0B, 0x00, 0x00, 0xE8, 0x03};
  // The three bytes at 11 to 13 are the worked example's max_len3_distance; the longer forms
  // replace them in place.
  base_and_value.erase(base_and_value.begin() + 11, base_and_value.begin() + 14);
  base_and_value.insert(base_and_value.begin() + 11, two_part.begin(), two_part.end());
  EXPECT_EQ(read_reconstruction_record(base_and_value), zlib_like_record());
  Bytes one_byte_value = zlib_like_bytes;
  const Bytes byte_part{0x03, 0x9F, 0x0F, 0x00, 0x00, 0x01};
  one_byte_value.erase(one_byte_value.begin() + 11, one_byte_value.begin() + 14);
  one_byte_value.insert(one_byte_value.begin() + 11, byte_part.begin(), byte_part.end());
  EXPECT_EQ(read_reconstruction_record(one_byte_value), zlib_like_record());

  // A corrections length of 5 as an eight-byte base 2 plus a one-byte 3, and flag bytes with high bits set.
  Bytes long_length = zlib_like_bytes;
  // The record must still read back equal to the worked one, so these set bits change no field.
  long_length[0] = 0xFE;
  const Bytes length_part{0xFF, 0x05, 0x02, 0, 0, 0, 0, 0, 0, 0, 0x03};
  // Byte 29 is the one-byte corrections length 5, replaced here by its long form.
  long_length.erase(long_length.begin() + 29);
  long_length.insert(long_length.begin() + 29, length_part.begin(), length_part.end());
  EXPECT_EQ(read_reconstruction_record(long_length), zlib_like_record());
}

TEST(ReconstructionRecord, RefusesMalformedRecordsWithCode12) {
  // with changes one byte of the worked example, and appended adds one byte after its end.
  const auto with = [](std::size_t at, std::uint8_t value) {
    Bytes bytes = zlib_like_bytes;
    bytes[at] = value;
    return bytes;
  };
  const auto appended = [](std::uint8_t extra) {
    Bytes bytes = zlib_like_bytes;
    bytes.push_back(extra);
    return bytes;
  };
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty input", {}},
      {"cut inside the corrections", Bytes(zlib_like_bytes.begin(), zlib_like_bytes.end() - 1)},
      {"cut inside a packed integer", Bytes(zlib_like_bytes.begin(), zlib_like_bytes.begin() + 3)},
      {"add policy 5", with(7, 0x05)},
      {"hash algorithm 8", with(23, 0x08)},
      {"packed integer header 5", with(2, 0x05)},
      {"one byte after the corrections", appended(0x00)},
      {"corrections header beyond the densest class", with(30, 0x0B)},
      {"base-3 group of 243",
       [] {
         Bytes bytes = zlib_like_bytes;
         // Keeps the fixed fields and adds three corrections in the base-3 class 0x08; five base-3
         // digits reach at most 242, so 243 cannot be a group.
         bytes.resize(29);
         bytes.insert(bytes.end(), {0x03, 0x08, 243});
         return bytes;
       }()},
      {"window beyond 15 bits", with(3, 16)},
      {"chain beyond 4096",
       [] {
         Bytes bytes = zlib_like_bytes;
         // Replaces the chain's 0x04 0x80 at 19 and 20 with a two-byte 0x1001, which is 4097.
         bytes.erase(bytes.begin() + 19, bytes.begin() + 21);
         bytes.insert(bytes.begin() + 19, {0x02, 0x01, 0x10});
         return bytes;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An exception of any other type escapes the catch and fails the test too.
    try {
      read_reconstruction_record(c.bytes);
      ADD_FAILURE() << "read without an error";
    } catch (const VellomarErrorInternal& error) {
      EXPECT_EQ(error.exit_code(), ExitCode::InvalidCompressedWrapper);
    }
  }
}

TEST(ReconstructionRecord, EveryVariantSurvivesTheRoundTrip) {
  ReconstructionRecord record = zlib_like_record();
  for (const AddPolicy policy :
       {AddPolicy{AddPolicy::Kind::InsertFirst, 5}, AddPolicy{AddPolicy::Kind::InsertFirstLast, 300},
        AddPolicy{AddPolicy::Kind::InsertFirst4K, 0}, AddPolicy{AddPolicy::Kind::InsertFirst32K, 0}}) {
    record.parameters.add_policy = policy;
    EXPECT_EQ(read_reconstruction_record(write_reconstruction_record(record)), record);
  }
  // Each tree mode is paired with a different match mode and the lazy settings are absent.
  // min_match_length takes the largest 32-bit value so that the widest integer form is exercised.
  for (int kind = 0; kind < 8; ++kind) {
    record.parameters.hash_algorithm = {static_cast<HashAlgorithm::Kind>(kind), 0, 0};
    record.parameters.lazy_match.reset();
    record.parameters.tree_mode = static_cast<TreeMode>(kind % 4);
    record.parameters.match_mode = static_cast<MatchMode>(3 - kind % 4);
    record.parameters.min_match_length = 0xFFFFFFFF;
    EXPECT_EQ(read_reconstruction_record(write_reconstruction_record(record)), record);
  }
}

}  // namespace
}  // namespace deflate_rebuild
