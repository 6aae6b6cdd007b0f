// The filtered stream's layout at its edges (header, codec blocks, shuffle chunks, trailer), the probe's sample
// windows and choices, and the writer's source reading and error texts.
#include <fcntl.h>

#include <gtest/gtest.h>

#include "dorvex/create_archive.h"
#include "dorvex/extract_archive.h"
#include "media/detect_media.h"
#include "media/media_errors.h"
#include "media/media_params.h"
#include "media/media_probe.h"
#include "media/media_restore.h"
#include "media/media_write.h"
#include "nac/nac_decoder.h"
#include "support/body_bytes.h"
#include "support/media_archive_support.h"
#include "support/media_fixtures.h"
#include "support/media_memory_file.h"
#include "support/scratch_dir.h"
#include "support/writer_fixture.h"
#include "util/file_io.h"
#include "util/little_endian.h"

namespace dorvex {
namespace {

using namespace dorvex::testing;
namespace fs = std::filesystem;

// Builds a WAVE file from a PCM format chunk (tag 1) and a data chunk of sine samples. Any extra
// chunks follow the data chunk. With none, the codec-block test below takes the file's first 44
// bytes as the header before the samples.
Bytes sine_wave(std::size_t frames, unsigned channels, unsigned bits, const std::vector<Bytes>& chunks_after = {}) {
  std::vector<Bytes> chunks{riff_chunk("fmt ", wave_format(1, static_cast<std::uint16_t>(channels),
                                                           static_cast<std::uint16_t>(bits))),
                            riff_chunk("data", sine_pcm(frames, channels, bits))};
  // Chunks go after the data chunk, so they become trailer bytes that the filter must pass through
  // as they are. A LIST chunk holding the 18 bytes "INFOISFT metadata!" adds 8 + 18 = 26 bytes,
  // which is the trailer length that case checks.
  chunks.insert(chunks.end(), chunks_after.begin(), chunks_after.end());
  return wave_file(chunks);
}

// Runs detection over the whole buffer through an in-memory file, so tests need no file on disk to
// learn the media layout.
MediaInfo detect_bytes(const Bytes& bytes) {
  MemoryFile file(bytes);
  return detect_media(file, bytes.size());
}

// The writer's output plus the state its source reader kept. crc covers the bytes read, and
// remaining is what the reader was still told to expect, so 0 means the writer read exactly `size`
// bytes.
struct Filtered {
  Bytes stream;
  std::uint32_t crc = 0;
  std::uint64_t remaining = 0;
};

// Filters a file on disk the way the archive writer does, reading at most `size` bytes. When
// `kept` is given, the writer may reuse the probe's already filtered body instead of filtering
// again.
Filtered filter_file(const fs::path& path, const MediaInfo& media, std::uint8_t method, std::uint64_t size,
                     const FilteredBody* kept = nullptr) {
  const UniqueFd fd = open_for_reading(path);
  SourceReader source{fd.get(), size, {}};
  VectorWriter chunks;
  MediaWorkspace workspace;
  write_media_filtered(source, size, media, method, 1, chunks, workspace, kept);
  // crc and remaining are read after the writer returns, so they reflect every byte it pulled from
  // the source.
  return {chunks.take(), source.crc.value(), source.remaining};
}

// Runs the restorer over a whole filtered stream and fails the test if it leaves payload unread.
// Any byte still there after a restore shows that the stream and the restorer disagree on its
// length.
Bytes restore(FilterClass filter_class, std::uint8_t method, std::span<const std::uint8_t> parameters,
              std::uint64_t size, const Bytes& stream) {
  SpanReader payload(stream);
  VectorWriter out;
  restore_media_entry(filter_class, method, parameters, size, payload, out);
  std::array<std::uint8_t, 1> more{};
  EXPECT_EQ(payload.read(more), 0u) << "payload left over";
  return out.take();
}

// Serializes the parameter record the writer would store for this media. std::get throws for
// anything that is neither image nor audio, so callers pass only detected media.
Bytes params_of(const MediaInfo& media) {
  if (const auto* image = std::get_if<ImageInfo>(&media)) {
    const auto record = media_params_record(*image);
    return {record.begin(), record.end()};
  }
  const auto record = media_params_record(std::get<AudioInfo>(media));
  return {record.begin(), record.end()};
}

TEST(MediaArchiveEdges, CodecBlocksOf4096FramesEachWithItsLength) {
  ScratchDir dir;
  const Bytes wave = sine_wave(4097, 2, 16);
  const fs::path path = dir / "a.wav";
  write_file_bytes(path, wave);
  const MediaInfo media = detect_bytes(wave);
  const auto& audio = std::get<AudioInfo>(media);
  ASSERT_EQ(audio.frame_count, 4097u);

  // Nac is forced here without a probe, so the layout is checked however well the codec does on
  // this signal.
  const Filtered filtered = filter_file(path, media, kAudioMethodNac, wave.size());
  EXPECT_EQ(filtered.remaining, 0u);
  Crc32 crc;
  crc.update(wave);
  EXPECT_EQ(filtered.crc, crc.value());
  // header, then two length-prefixed blocks of 4096 and 1 frames, and no trailer
  const std::span<const std::uint8_t> stream(filtered.stream);
  // The 44 header bytes open the stream unchanged, and the first block's 4-byte length follows at
  // offset 44.
  ASSERT_TRUE(std::equal(wave.begin(), wave.begin() + 44, stream.begin()));
  const auto first = load_le<std::uint32_t>(stream.subspan(44));
  // Each block is its 4-byte little-endian length and then that many bytes. The second prefix
  // therefore starts at 44 + 4 + first.
  const auto second_at = 44 + 4 + first;
  const auto second = load_le<std::uint32_t>(stream.subspan(second_at));
  // The stream ends exactly after the second block. This is how the test shows that a file with
  // nothing after its samples gets no trailer.
  EXPECT_EQ(second_at + 4 + second, stream.size());
  EXPECT_EQ(nac_decode_block(stream.subspan(48, first), 2, 16, 4096)[0].size(), 4096u);
  const auto last = nac_decode_block(stream.subspan(second_at + 4, second), 2, 16, 1);
  EXPECT_EQ(last[0].size(), 1u);

  EXPECT_EQ(restore(FilterClass::audio, kAudioMethodNac, params_of(media), wave.size(), filtered.stream), wave);
}

// The probe's body stands in for filtering only while the file still holds the samples it was made from; a
// change before or after the first piece that is compared makes the writer filter the file as it is now.
TEST(MediaArchiveEdges, KeptBodyOnlyForTheSamplesItWasMadeFrom) {
  ScratchDir dir;
  // 200000 stereo 16-bit frames make 800000 sample bytes, large enough that the probe keeps a body
  // to reuse.
  const Bytes wave = sine_wave(200000, 2, 16);
  MemoryFile probed(wave);
  const MediaInfo media = detect_bytes(wave);
  MediaWorkspace workspace;
  const MediaProbe probe = probe_media(probed, media, 1, workspace);
  ASSERT_TRUE(probe.decision.use_filter);
  ASSERT_TRUE(probe.body.has_value());
  // 0 leaves the file as probed. The other offsets each flip one byte, among the samples and at
  // the file's last byte.
  for (const std::size_t changed_at : {std::size_t{0}, std::size_t{100}, std::size_t{300000}, wave.size() - 1}) {
    Bytes file = wave;
    if (changed_at > 0) file[changed_at] ^= 0x5A;
    write_file_bytes(dir / "a.wav", file);
    const Filtered with_body = filter_file(dir / "a.wav", media, probe.decision.method, file.size(), &*probe.body);
    const Filtered filtered = filter_file(dir / "a.wav", media, probe.decision.method, file.size());
    // Whether or not the body was reused, the output must match filtering the current file, so a
    // stale body can never reach the archive.
    EXPECT_EQ(with_body.stream, filtered.stream) << changed_at;
    EXPECT_EQ(with_body.crc, filtered.crc) << changed_at;
    EXPECT_EQ(with_body.remaining, 0u) << changed_at;
    EXPECT_EQ(restore(FilterClass::audio, probe.decision.method, params_of(media), file.size(), with_body.stream),
              file)
        << changed_at;
  }
}

// A workspace that served other files, their bodies handed back, probes as a fresh one does.
TEST(MediaArchiveEdges, ReusedWorkspaceProbesAsAFreshOne) {
  // A 300 x 200 24-bit bitmap whose pixel bytes follow the column index plus the channel, giving a
  // smooth image to probe.
  Bytes image = bmp_file({.width = 300, .height = 200, .bits = 24}, 54 + 300 * 200 * 3);
  for (std::size_t i = 54; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>((i - 54) / 3 % 300 + i % 3);
  const std::vector<Bytes> files = {sine_wave(200000, 2, 16), image, sine_wave(30000, 1, 24), noise(50000, 9),
                                    sine_wave(9000, 2, 16)};
  MediaWorkspace reused;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const MediaInfo media = detect_bytes(files[i]);
    // Files that detection does not take as media have nothing to probe.
    if (std::holds_alternative<NoMedia>(media)) continue;
    // Each probe reads from its own in-memory file, so neither starts from the other's position.
    MemoryFile first(files[i]), second(files[i]);
    MediaWorkspace fresh;
    MediaProbe expected = probe_media(first, media, 0, fresh);
    MediaProbe probe = probe_media(second, media, 0, reused);
    EXPECT_EQ(probe.decision, expected.decision) << i;
    ASSERT_EQ(probe.body.has_value(), expected.body.has_value()) << i;
    if (!probe.body) continue;
    EXPECT_EQ(probe.body->bytes, expected.body->bytes) << i;
    EXPECT_EQ(probe.body->piece_ends, expected.body->piece_ends) << i;
    EXPECT_EQ(probe.body->source, expected.body->source) << i;
    // Handing the body back puts the reused workspace into its recycled state before the next
    // file, which is the state this test compares with a fresh one.
    reused.give_back(std::move(*probe.body));
  }
}

TEST(MediaArchiveEdges, ShuffleChunksOf32768FramesCarryTheDeltaAcross) {
  ScratchDir dir;
  // 32769 mono frames are one full chunk of 32768 frames and a chunk of one frame.
  const Bytes wave = sine_wave(32769, 1, 16);
  write_file_bytes(dir / "a.wav", wave);
  const MediaInfo media = detect_bytes(wave);
  for (const std::uint8_t method : {kAudioMethodShuffle, kAudioMethodShuffleDelta}) {
    const Filtered filtered = filter_file(dir / "a.wav", media, method, wave.size());
    // Shuffling only reorders bytes, so the stream is exactly as long as the file, with no length
    // prefixes.
    EXPECT_EQ(filtered.stream.size(), wave.size()) << int{method};
    EXPECT_EQ(restore(FilterClass::audio, method, params_of(media), wave.size(), filtered.stream), wave) << int{method};
  }
}

TEST(MediaArchiveEdges, BytesOutsideTheSamplesOrPixelsTravelUnchanged) {
  // a data chunk of odd length: three bytes of a partial frame, then the pad byte
  const Bytes odd_data = wave_file({riff_chunk("fmt ", wave_format(1, 2, 16)), riff_chunk("data", [] {
                          Bytes pcm = sine_pcm(3000, 2, 16);
                          pcm.insert(pcm.end(), {1, 2, 3});
                          return pcm;
                        }())});
  // A 33-pixel row holds 99 bytes, so each of the 100 rows has a stride of 100 bytes, one byte of
  // padding.
  Bytes with_bmp_tail = bmp_file({.width = 33, .height = 100, .bits = 24}, 54 + 100 * 100);
  for (std::size_t i = 54; i < with_bmp_tail.size(); ++i) with_bmp_tail[i] = static_cast<std::uint8_t>(i * 7 / 3);
  // Four bytes after the pixel array form the bitmap's trailer.
  with_bmp_tail.insert(with_bmp_tail.end(), {'t', 'a', 'i', 'l'});
  const struct {
    std::string name;
    Bytes file;
    // The number of final file bytes that must also end the filtered stream unchanged.
    std::size_t trailer;
  } cases[] = {
      {"list_after_data.wav", sine_wave(3000, 2, 16, {riff_chunk("LIST", bytes_of("INFOISFT metadata!"))}), 26},
      {"odd_data.wav", odd_data, 4},
      {"tail.bmp", with_bmp_tail, 4},
  };
  ScratchDir dir;
  std::vector<fs::path> sources;
  for (const auto& c : cases) {
    const fs::path path = dir / ("in/" + c.name);
    fs::create_directories(path.parent_path());
    write_file_bytes(path, c.file);
    sources.push_back(path);
    const MediaInfo media = detect_bytes(c.file);
    const bool image = std::holds_alternative<ImageInfo>(media);
    const Filtered filtered = filter_file(path, media, image ? kImageMethodMed : kAudioMethodNac, c.file.size());
    ASSERT_GE(filtered.stream.size(), c.trailer) << c.name;
    EXPECT_TRUE(std::equal(c.file.end() - static_cast<std::ptrdiff_t>(c.trailer), c.file.end(),
                           filtered.stream.end() - static_cast<std::ptrdiff_t>(c.trailer)))
        << c.name;
    // Method 1 is passed for both classes, the same method number that the stored filters below
    // record for the wave and the bitmap.
    EXPECT_EQ(restore(image ? FilterClass::image : FilterClass::audio, 1, params_of(media), c.file.size(), filtered.stream),
              c.file)
        << c.name;
  }

  // Forced filters at level 2 make the writer filter each case without weighing it against plain
  // compression.
  create_archive(media_pack_options(dir / "edges.dvx", sources, 2, MediaFilters::forced));
  const auto filters = stored_filters(dir / "edges.dvx");
  EXPECT_EQ(filters.at("odd_data.wav"), (StoredFilter{1, 1}));
  EXPECT_EQ(filters.at("tail.bmp"), (StoredFilter{2, 1}));
  extract_archive(unpack_options(dir / "edges.dvx", dir / "out"));
  for (const auto& c : cases) EXPECT_EQ(read_file_bytes(dir / "out" / c.name), c.file) << c.name;
}

// 3145728 bytes is 3 MiB, and a stereo 16-bit frame is 4 bytes, so kWholeFrames is 786432 frames.
TEST(MediaArchiveEdges, ThreeMebibytesOfSamplesAreOneWindowAndOneFrameMoreThree) {
  constexpr std::size_t kWholeFrames = 3145728 / 4;
  const struct {
    std::size_t frames;
    unsigned seeks;  // one per window and the final one back to the start
  } cases[] = {{kWholeFrames, 2}, {kWholeFrames + 1, 4}};
  for (const auto& c : cases) {
    const Bytes wave = sine_wave(c.frames, 2, 16);
    MemoryFile file(wave);
    const ProbeResult result = probe_media_filters(file, detect_bytes(wave), 0);
    // The probe seeks back to the start when it finishes, so the writer can read the file again
    // from offset 0.
    EXPECT_EQ(file.seeks(), c.seeks) << c.frames;
    EXPECT_EQ(file.position(), 0u);
    EXPECT_TRUE(result.use_filter);
  }
}

TEST(MediaArchiveEdges, ProbeChoices) {
  const Bytes noise8 = wave_file({riff_chunk("fmt ", wave_format(1, 1, 8)), riff_chunk("data", noise(20000, 3))});
  const Bytes image = bmp_file({.width = 64, .height = 64, .bits = 24}, 54 + 64 * 64 * 3);
  Bytes gradient = image;
  // The value is the pixel's column ((i - 54) / 3 % 64) plus its row ((i - 54) / 192, since a row
  // is 64 x 3 bytes).
  for (std::size_t i = 54; i < gradient.size(); ++i) gradient[i] = static_cast<std::uint8_t>((i - 54) / 3 % 64 + (i - 54) / 192);
  const struct {
    std::string name;
    Bytes file;
    ProbeResult expected;
  } cases[] = {
      {"8-bit noise: nothing beats plain zstd", noise8, {false, 0}},
      {"16-bit sine", sine_wave(9000, 2, 16), {true, kAudioMethodNac}},
      {"gradient image", gradient, {true, kImageMethodMed}},
  };
  for (const auto& c : cases) {
    MemoryFile file(c.file);
    EXPECT_EQ(probe_media_filters(file, detect_bytes(c.file), 1), c.expected) << c.name;
  }

  MemoryFile unreadable(sine_wave(9000, 2, 16));
  const MediaInfo media = detect_bytes(sine_wave(9000, 2, 16));
  // With reads failing, the probe throws the read error instead of settling on a choice.
  unreadable.fail_reads();
  EXPECT_THROW(probe_media_filters(unreadable, media, 1), IoError);
}

TEST(MediaArchiveEdges, SourceReadsAndTheirErrors) {
  ScratchDir dir;
  // The file holds 10 bytes, but the reader below is told to expect 12, which makes it look as if
  // the file shrank.
  const fs::path path = dir.write("short.wav", "0123456789");
  const UniqueFd fd = open_for_reading(path);
  SourceReader source{fd.get(), 12, {}};
  std::vector<std::uint8_t> buffer(8);
  // Eight bytes are read, leaving 12 - 8 = 4 expected.
  read_source_exact(source, buffer);
  EXPECT_EQ(source.remaining, 4u);
  // Only 2 bytes are left on disk for an 8-byte read while 4 are still expected, which is reported
  // as the file having become shorter.
  const IoError shorter = io_error_of([&] { read_source_exact(source, buffer); });
  EXPECT_EQ(shorter.kind(), IoErrorKind::UnexpectedEof);
  EXPECT_EQ(shorter.text(), "file became shorter while it was being archived");

  // A reader that expects nothing more fails with the generic fill error instead of the
  // shrinking-file text.
  SourceReader exhausted{fd.get(), 0, {}};
  EXPECT_EQ(io_error_of([&] { read_source_exact(exhausted, buffer); }).text(), "failed to fill whole buffer");

  const std::string quoted = "'" + path.string() + "'";
  const struct {
    IoError error;
    ArchiveErrorKind kind;
    std::string message;
  } cases[] = {
      {shorter, ArchiveErrorKind::general, quoted + ": file became shorter while it was being archived"},
      {IoError(IoErrorKind::Other, "internal error: audio codec self-check failed (use -mc- to disable media filters)"),
       ArchiveErrorKind::general,
       quoted + ": internal error: audio codec self-check failed (use -mc- to disable media filters)"},
      {IoError::from_errno(EIO), ArchiveErrorKind::general, quoted + ": Input/output error (os error 5)"},
  };
  for (const auto& c : cases) {
    // media_error puts the quoted path and ": " before the I/O error's text and always reports a
    // general error.
    const ArchiveError error = media_error(path, c.error);
    EXPECT_EQ(error.kind(), c.kind) << c.message;
    EXPECT_EQ(error.message(), c.message);
  }
  // Read errors get their own wording, which names the file after "Read error on".
  const ArchiveError read_error = read_error_on(path, IoError::from_errno(EIO));
  EXPECT_EQ(read_error.kind(), ArchiveErrorKind::general);
  EXPECT_EQ(read_error.message(), "Read error on " + quoted + ": Input/output error (os error 5)");
}

}  // namespace
}  // namespace dorvex
