// Restoring crafted media entries: every parameter check and block bound with its exact text, what reached the
// output before the failure, and the checks extraction and single-entry reading make around the restorer.
#include <gtest/gtest.h>

#include "archive/archive_reader.h"
#include "archive/chunk_reader.h"
#include "archive/container.h"
#include "archive/entry_content.h"
#include "archive/record_reader.h"
#include "dorvex/archive_error.h"
#include "dorvex/create_archive.h"
#include "dorvex/extract_archive.h"
#include "dorvex/read_archive.h"
#include "media/media_restore.h"
#include "media/pcm_shuffle.h"
#include "support/body_bytes.h"
#include "support/media_archive_support.h"
#include "support/media_fixtures.h"
#include "support/scratch_dir.h"
#include "support/writer_fixture.h"
#include "util/little_endian.h"

namespace dorvex {
namespace {

using namespace dorvex::testing;
namespace fs = std::filesystem;

// The record is an 8-byte data offset, an 8-byte frame count, then channels, bits and a final byte
// 2, 19 bytes in all. The first case drops that last byte to get 18.
Bytes audio_params(std::uint64_t data_offset, std::uint64_t frames, std::uint8_t channels, std::uint8_t bits) {
  Bytes record;
  append_le(record, data_offset, 8);
  append_le(record, frames, 8);
  record.insert(record.end(), {channels, bits, 2});
  return record;
}

// The record is an 8-byte data offset, 4-byte width and height, one byte of bits per pixel and a
// 4-byte stride, 21 bytes. A 20-byte record is therefore refused by its length alone.
Bytes image_params(std::uint64_t data_offset, std::uint32_t width, std::uint32_t height, std::uint8_t bits,
                   std::uint32_t stride) {
  Bytes record;
  append_le(record, data_offset, 8);
  append_le(record, width, 4);
  append_le(record, height, 4);
  record.push_back(bits);
  append_le(record, stride, 4);
  return record;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes u32(std::uint32_t value) {
  Bytes bytes;
  append_le(bytes, value, 4);
  return bytes;
}

TEST(MediaRestoreErrors, CraftedEntries) {
  const Bytes header = bytes_of("HEAD");
  const Bytes valid_audio = audio_params(4, 10, 2, 16);  // samples end at 44
  // delivered is how many bytes reached the output before the throw. Failures found from the
  // parameters alone write nothing, while later ones have already sent the 4 header bytes.
  const struct {
    std::string name;
    FilterClass filter_class;
    std::uint8_t method;
    Bytes parameters;
    std::uint64_t size;
    Bytes payload;
    std::string text;
    std::size_t delivered;
  } cases[] = {
      {"parameter length 18", FilterClass::audio, 1, Bytes(valid_audio.begin(), valid_audio.end() - 1), 50, header,
       "invalid audio parameters", 0},
      {"9 channels", FilterClass::audio, 1, audio_params(4, 10, 9, 16), 500, header, "invalid audio parameters", 0},
      {"0 channels", FilterClass::audio, 1, audio_params(4, 10, 0, 16), 50, header, "invalid audio parameters", 0},
      {"12 bits", FilterClass::audio, 1, audio_params(4, 10, 2, 12), 50, header, "invalid audio parameters", 0},
      {"samples end one byte past the size", FilterClass::audio, 1, valid_audio, 43, header,
       "invalid audio parameters", 0},
      {"frame count that wraps", FilterClass::audio, 1, audio_params(4, std::uint64_t{1} << 62, 2, 16), 50, header,
       "invalid audio parameters", 0},
      {"data offset that wraps", FilterClass::audio, 1, audio_params(~std::uint64_t{0}, 1, 2, 16), 50, header,
       "invalid audio parameters", 0},
      {"method 4 after the header", FilterClass::audio, 4, valid_audio, 50, header, "unknown audio method", 4},
      {"block length 0", FilterClass::audio, 1, valid_audio, 50, concat({header, u32(0)}),
       "corrupt audio block length", 4},
      {"block length 5 x 2 x 10 + 4097", FilterClass::audio, 1, valid_audio, 50, concat({header, u32(4197)}),
       "corrupt audio block length", 4},
      {"block length 5 x 2 x 10 + 4096 is read", FilterClass::audio, 1, valid_audio, 50, concat({header, u32(4196)}),
       "failed to fill whole buffer", 4},
      {"block that does not decode", FilterClass::audio, 1, valid_audio, 50, concat({header, u32(1), Bytes{0xFF}}),
       "audio block is truncated", 4},
      {"shuffled planes cut short", FilterClass::audio, 3, valid_audio, 50, concat({header, Bytes(39, 0)}),
       "failed to fill whole buffer", 4},
      {"header cut short", FilterClass::audio, 2, valid_audio, 50, Bytes{'H'}, "failed to fill whole buffer", 0},
      {"image parameter length 20", FilterClass::image, 1, Bytes(20, 1), 100, header, "invalid image parameters", 0},
      {"16 bits per pixel", FilterClass::image, 1, image_params(4, 3, 2, 16, 12), 100, header,
       "invalid image parameters", 0},
      {"stride below a row of pixels", FilterClass::image, 1, image_params(4, 3, 2, 24, 8), 100, header,
       "invalid image parameters", 0},
      {"width 0", FilterClass::image, 1, image_params(4, 0, 2, 24, 12), 100, header, "invalid image parameters", 0},
      {"height 0", FilterClass::image, 1, image_params(4, 3, 0, 24, 12), 100, header, "invalid image parameters", 0},
      {"image method 2", FilterClass::image, 2, image_params(4, 3, 2, 24, 12), 100, header,
       "invalid image parameters", 0},
      {"pixels end past the size", FilterClass::image, 1, image_params(4, 3, 2, 24, 12), 27, header,
       "invalid image parameters", 0},
      {"pixel array above 256 MiB", FilterClass::image, 1, image_params(4, 3, 4097, 24, 65536), ~std::uint64_t{0},
       header, "invalid image parameters", 0},
      {"pixel array of exactly 256 MiB is read", FilterClass::image, 1, image_params(4, 3, 4096, 24, 65536),
       4 + (std::uint64_t{1} << 28), header, "failed to fill whole buffer", 4},
  };
  // Every case must throw. A restore that returns counts as a failure.
  for (const auto& c : cases) {
    SpanReader payload(c.payload);
    VectorWriter out;
    try {
      restore_media_entry(c.filter_class, c.method, c.parameters, c.size, payload, out);
      ADD_FAILURE() << c.name << ": restored";
    } catch (const IoError& error) {
      EXPECT_EQ(error.text(), c.text) << c.name;
      // A short payload is an unexpected end of file, and every other failure here is invalid
      // data.
      const IoErrorKind expected_kind =
          c.text == "failed to fill whole buffer" ? IoErrorKind::UnexpectedEof : IoErrorKind::InvalidData;
      EXPECT_EQ(error.kind(), expected_kind) << c.name;
    }
    EXPECT_EQ(out.bytes().size(), c.delivered) << c.name;
  }
}

TEST(MediaRestoreErrors, EmptyHeaderNoFramesAndEmptyTrailer) {
  const Bytes samples = sine_pcm(5, 2, 16);
  const struct {
    std::string name;
    Bytes parameters;
    std::uint8_t method;
    Bytes payload;
    Bytes expected;
  } cases[] = {
      // with no frames the method is never looked at
      {"header and trailer only", audio_params(4, 0, 2, 16), 9, bytes_of("HEADtail"), bytes_of("HEADtail")},
      {"samples only", audio_params(0, 5, 2, 16), 2,
       [&] {
         // Shuffling the samples without delta builds the planes that method 2 restores back to
         // the samples.
         DeltaState state{};
         Bytes planes;
         shuffle_pcm(samples, PcmFormat{2, 16, false, true}, false, state, planes);
         return planes;
       }(),
       samples},
  };
  for (const auto& c : cases) {
    SpanReader payload(c.payload);
    VectorWriter out;
    // The entry size equals the samples, with data offset 0, so there is neither header nor
    // trailer around the planes.
    restore_media_entry(FilterClass::audio, c.method, c.parameters, c.expected.size(), payload, out);
    EXPECT_EQ(out.bytes(), c.expected) << c.name;
  }
}

class MediaRestoreInArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    // 5000 stereo 16-bit frames, packed at level 1 with forced filters so the entry is stored
    // filtered.
    wave_ = wave_file({riff_chunk("fmt ", wave_format(1, 2, 16)), riff_chunk("data", sine_pcm(5000, 2, 16))});
    // The lambda runs before write_file_bytes does, so the directory exists by the time the file
    // is written.
    write_file_bytes(dir_ / "in/tone.wav", [&] {
      fs::create_directories(dir_ / "in");
      return wave_;
    }());
    create_archive(media_pack_options(archive_, {dir_ / "in/tone.wav"}, 1, MediaFilters::forced));
  }

  ScratchDir dir_;
  fs::path archive_ = dir_ / "tone.dvx";
  Bytes wave_;
};

TEST_F(MediaRestoreInArchive, SingleEntryReadingKeepsTheLimitAndChecksTheWholeEntry) {
  const auto reader = open_archive(reader_options(archive_.string(), std::nullopt));
  const EntryRecord entry = std::get<EntryRecord>(read_next_record(reader->body()));
  ASSERT_TRUE(entry.filter);
  // The sink keeps at most 100 bytes, yet the writer goes on counting and checksumming everything
  // it is given.
  BoundedSinkWriter writer{0, {{}, 100, false}, {}};
  BoundedSinkOutput out(writer);
  restore_filtered_content(reader->body(), entry, out);
  // Only the first 100 restored bytes are kept, and the sink marks itself truncated.
  EXPECT_EQ(writer.sink.bytes, Bytes(wave_.begin(), wave_.begin() + 100));
  EXPECT_TRUE(writer.sink.truncated);
  // The whole entry was still restored, as its full size was counted past the limit.
  EXPECT_EQ(writer.written, wave_.size());
  std::array<std::uint8_t, 4> stored{};
  read_exact(reader->body(), stored);
  // The stored CRC that follows the entry matches the checksum over every restored byte, so the
  // body is positioned just after the entry.
  EXPECT_EQ(load_le<std::uint32_t>(stored), writer.crc.value());
}

TEST_F(MediaRestoreInArchive, ExtractionRefusesPayloadLeftOverAndLeavesNoFile) {
  // the stored entry with one more chunk before the end of its stream
  Bytes archive = read_file_bytes(archive_);
  ASSERT_EQ(archive[10], 1);  // one zstd stream: rewrite it stored
  Bytes body = decode_body(BodyMethod::zstd_stream, std::span(archive).subspan(12));
  const std::size_t stream_end = body.size() - 9 - 4 - 4;  // end record, CRC, zero length
  ASSERT_EQ(load_le<std::uint32_t>(std::span(body).subspan(stream_end)), 0u);
  // Inserts one extra chunk of length 1, holding 'x', just before the stream's zero-length end.
  body.insert(body.begin() + static_cast<std::ptrdiff_t>(stream_end), {1, 0, 0, 0, 'x'});
  // The header is kept and the body is marked stored (0), so the edited body is read without
  // recompressing it.
  archive.resize(12);
  archive[10] = 0;
  archive.insert(archive.end(), body.begin(), body.end());
  write_file_bytes(archive_, archive);

  try {
    extract_archive(unpack_options(archive_, dir_ / "out"));
    ADD_FAILURE() << "extracted";
  } catch (const ArchiveError& error) {
    EXPECT_EQ(error.kind(), ArchiveErrorKind::damaged);
    EXPECT_EQ(error.message(), "Archive is damaged (extra data after 'tone.wav').");
  }
  // Extraction fails before leaving any output file, partial or whole.
  EXPECT_TRUE(folder_listing(dir_ / "out").empty());
}

}  // namespace
}  // namespace dorvex
