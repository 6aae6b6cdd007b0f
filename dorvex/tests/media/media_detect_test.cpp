/*
 * Checks detect_media, which looks at a seekable file of a given size and returns NoMedia, an
 * AudioInfo or an ImageInfo. Crafted WAV, AIFF/AIFC, MOD and BMP files mark the limits it keeps:
 * minimum sizes, sample formats, chunk order and count, and where the samples or pixels start and
 * how many frames there are. Files made by sox, espeak-ng and convert check the same against real
 * tool output. Each detection must leave the file at position 0, and failed reads or seeks give
 * NoMedia.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "media/detect_media.h"
#include "support/media_fixtures.h"
#include "support/media_memory_file.h"
#include "support/media_tools.h"

namespace dorvex {
namespace {

using testing::Bytes;

// The expected audio result: offset is where the first sample byte lies, frames the whole frames
// counted.
AudioInfo audio(std::uint64_t offset, std::uint64_t frames, std::uint8_t channels, std::uint8_t bits, bool big_endian,
                bool signed_samples, MediaContainer container) {
  return AudioInfo{offset, frames, PcmFormat{channels, bits, big_endian, signed_samples}, container};
}

// The expected picture, always in a BMP; stride is the row length in bytes after padding to 4, so
// 33 pixels of 24 bits take 99 bytes, padded to 100.
ImageInfo image(std::uint64_t offset, std::uint32_t width, std::uint32_t height, std::uint32_t stride,
                std::uint8_t bits) {
  return ImageInfo{offset, ImageGeometry{width, height, stride, bits}, MediaContainer::bmp};
}

// Whatever the result, the read position must be back at 0, so the caller can read the file from
// its start.
MediaInfo detect_bytes(const Bytes& bytes, std::uint64_t size) {
  testing::MemoryFile file(bytes);
  const MediaInfo info = detect_media(file, size);
  EXPECT_EQ(file.position(), 0u);
  return info;
}

// Zero-fills up to size, or cuts the bytes if size is smaller: the 8192-byte WAV cut to 8191 is
// the first case.
Bytes padded(Bytes bytes, std::size_t size) {
  bytes.resize(size, 0);
  return bytes;
}

TEST(DetectMedia, CraftedFiles) {
  struct Case {
    const char* name;
    Bytes bytes;
    MediaInfo expected;
    std::uint64_t size = 0;  // 0: the bytes' own length
  };
  // Two 16-bit channels take four bytes a frame, so 4092 data bytes are 1023 frames and 4096 are
  // 1024; the 12-byte RIFF header and this 24-byte chunk put plain data at 44.
  const Bytes fmt_stereo16 = testing::riff_chunk("fmt ", testing::wave_format(1, 2, 16));
  // With its 8-byte header it moves the chunks after it by 20: 12 + 24 + 20 + 8 = 64.
  const Bytes junk = testing::riff_chunk("LIST", Bytes(11, 'x'));  // odd size: padded to 12
  // The limits shown: under 8192 bytes or under 1024 frames is not media, a data size of 0 or past
  // the end runs to the end of the file, and a partial last frame is left out, so 8195 data bytes
  // give 2048 frames and 9001 give 2250.
  const Case cases[] = {
      {"8191-byte WAV", padded(testing::pcm_wave(1, 16, 8192 - 44), 8191), NoMedia{}},
      {"8192-byte WAV", testing::pcm_wave(1, 16, 8192 - 44), audio(44, 4074, 1, 16, false, true, MediaContainer::wav)},
      {"stereo 16-bit, 1023 frames", padded(testing::wave_file({fmt_stereo16, testing::riff_chunk("data", Bytes(4092, 1))}), 9000),
       NoMedia{}},
      {"stereo 16-bit, 1024 frames", padded(testing::wave_file({fmt_stereo16, testing::riff_chunk("data", Bytes(4096, 1))}), 9000),
       audio(44, 1024, 2, 16, false, true, MediaContainer::wav)},
      {"data size 0 runs to the end", testing::wave_file({fmt_stereo16, junk, testing::riff_chunk("data", Bytes(9001, 1), 0)}),
       audio(64, 2250, 2, 16, false, true, MediaContainer::wav)},
      {"data size beyond the end", testing::wave_file({fmt_stereo16, testing::riff_chunk("data", Bytes(9000, 1), 1u << 30)}),
       audio(44, 2250, 2, 16, false, true, MediaContainer::wav)},
      {"odd data length keeps the partial frame out",
       padded(testing::wave_file({fmt_stereo16, testing::riff_chunk("data", Bytes(8195, 1))}), 9000),
       audio(44, 2048, 2, 16, false, true, MediaContainer::wav)},
      {"data before fmt", testing::wave_file({testing::riff_chunk("data", Bytes(9000, 1)), fmt_stereo16}), NoMedia{}},
      {"float WAV", testing::wave_file({testing::riff_chunk("fmt ", testing::wave_format(3, 1, 32)),
                                        testing::riff_chunk("data", Bytes(9000, 1))}),
       NoMedia{}},
      {"extensible PCM", testing::wave_file({testing::riff_chunk("fmt ", testing::wave_format(0xFFFE, 6, 24, 1)),
                                             testing::riff_chunk("data", Bytes(9000, 1))}),
       audio(68, 500, 6, 24, false, true, MediaContainer::wav)},
      {"extensible float", testing::wave_file({testing::riff_chunk("fmt ", testing::wave_format(0xFFFE, 2, 32, 3)),
                                               testing::riff_chunk("data", Bytes(9000, 1))}),
       NoMedia{}},
      {"block align that does not fit", [] {
         Bytes format = testing::wave_format(1, 2, 16);
         // Byte 12 of a PCM format body is the low byte of the block align: 3 where two 16-bit
         // channels take 4.
         format[12] = 3;
         return testing::wave_file({testing::riff_chunk("fmt ", format), testing::riff_chunk("data", Bytes(9000, 1))});
       }(),
       NoMedia{}},
      {"12-bit samples", testing::wave_file({testing::riff_chunk("fmt ", testing::wave_format(1, 1, 12)),
                                             testing::riff_chunk("data", Bytes(9000, 1))}),
       NoMedia{}},
      {"9 channels", testing::pcm_wave(9, 16, 9000), NoMedia{}},
      {"8-bit WAV is unsigned", testing::pcm_wave(1, 8, 9000), audio(44, 9000, 1, 8, false, false, MediaContainer::wav)},
      {"no data within 256 chunks", [] {
         // fmt, 255 empty chunks and data are 257 chunks, so data lies past the 256 looked at; the
         // next case moves it to the 256th, at 12 + 24 + 254 * 8 + 8.
         std::vector<Bytes> chunks{testing::riff_chunk("fmt ", testing::wave_format(1, 1, 16))};
         for (int i = 0; i < 255; ++i) chunks.push_back(testing::riff_chunk("junk", {}));
         chunks.push_back(testing::riff_chunk("data", Bytes(9000, 1)));
         return testing::wave_file(chunks);
       }(),
       NoMedia{}},
      {"data as the 256th chunk", [] {
         std::vector<Bytes> chunks{testing::riff_chunk("fmt ", testing::wave_format(1, 1, 16))};
         for (int i = 0; i < 254; ++i) chunks.push_back(testing::riff_chunk("junk", {}));
         chunks.push_back(testing::riff_chunk("data", Bytes(9000, 1)));
         return testing::wave_file(chunks);
       }(),
       audio(12 + 24 + 254 * 8 + 8, 4500, 1, 16, false, true, MediaContainer::wav)},
      {"8-bit AIFF is signed",
       testing::form_file("AIFF", {testing::aiff_common(1, 9000, 8), testing::aiff_chunk("SSND", testing::aiff_sound(0, 9000))}),
       audio(54, 9000, 1, 8, true, true, MediaContainer::aiff)},
      {"AIFF sound offset and a short frame count",
       testing::form_file("AIFF", {testing::aiff_common(2, 2000, 16), testing::aiff_chunk("SSND", testing::aiff_sound(6, 9000))}),
       audio(60, 2000, 2, 16, true, true, MediaContainer::aiff)},
      {"AIFC NONE",
       testing::form_file("AIFC", {testing::aiff_common(2, 3000, 16, "NONE"), testing::aiff_chunk("SSND", testing::aiff_sound(0, 12000))}),
       audio(12 + 8 + 24 + 16, 3000, 2, 16, true, true, MediaContainer::aiff)},
      {"AIFC twos",
       testing::form_file("AIFC", {testing::aiff_common(1, 5000, 16, "twos"), testing::aiff_chunk("SSND", testing::aiff_sound(0, 10000))}),
       audio(12 + 8 + 24 + 16, 5000, 1, 16, true, true, MediaContainer::aiff)},
      {"AIFC sowt is little-endian",
       testing::form_file("AIFC", {testing::aiff_common(1, 5000, 16, "sowt"), testing::aiff_chunk("SSND", testing::aiff_sound(0, 10000))}),
       NoMedia{}},
      {"SSND before COMM",
       testing::form_file("AIFF", {testing::aiff_chunk("SSND", testing::aiff_sound(0, 9000)), testing::aiff_common(1, 9000, 8)}),
       NoMedia{}},
      {"another FORM type goes on to MOD", padded(testing::form_file("8SVX", {testing::aiff_chunk("BODY", Bytes(9000, 1))}), 9100),
       NoMedia{}},
      {"another FORM type with a module signature", [] {
         // An 8SVX FORM header over a module's first 12 bytes: the FORM is not audio, so detection
         // goes on to the module signature. One 1 KiB pattern after the 1084-byte header puts the
         // samples at 2108, and a sample length of 3000 gives 6000 frames.
         Bytes module = testing::module_file("M.K.", 0, {3000}, 4, 9000);
         const std::string form = "FORM\x00\x00\x10\x00" "8SVX";
         std::copy(form.begin(), form.end(), module.begin());
         return module;
       }(),
       audio(2108, 6000, 1, 8, false, true, MediaContainer::mod)},
      {"BMP 24-bit bottom-up", testing::bmp_file({33, 100, 24}, 54 + 100 * 100), image(54, 33, 100, 100, 24)},
      {"BMP top-down", testing::bmp_file({128, -64, 8, 0, 40, 1078}, 1078 + 128 * 64), image(1078, 128, 64, 128, 8)},
      {"BMP 32-bit", testing::bmp_file({40, 60, 32}, 54 + 40 * 60 * 4), image(54, 40, 60, 160, 32)},
      {"BMP 16-bit", testing::bmp_file({64, 64, 16}, 54 + 64 * 128), NoMedia{}},
      {"BMP RLE", testing::bmp_file({128, 64, 8, 1, 40, 1078}, 1078 + 128 * 64), NoMedia{}},
      {"BMP core header", testing::bmp_file({128, 64, 8, 0, 12, 1078}, 1078 + 128 * 64), NoMedia{}},
      {"BMP pixel array past the end", testing::bmp_file({33, 100, 24}, 54 + 100 * 100 - 1), NoMedia{}},
      {"BMP pixel array under 4096 bytes", testing::bmp_file({10, 10, 24}, 9000), NoMedia{}},
      // the size limit needs only the header: the recorded size stands for the rest
      {"BMP of 256 MiB", testing::bmp_file({8192, 8192, 32}, 54), image(54, 8192, 8192, 32768, 32), 54 + 268435456ull},
      {"BMP one row over 256 MiB", testing::bmp_file({8192, 8193, 32}, 54), NoMedia{}, 54 + 268468224ull},
      {"BMP whose rows are too wide", testing::bmp_file({2147483647, 1, 32}, 54), NoMedia{}, 1ull << 40},
      {"MOD M.K.", testing::module_file("M.K.", 2, {3000, 2000}, 4, 10000),
       audio(1084 + 3 * 1024, 10000, 1, 8, false, true, MediaContainer::mod)},
      {"MOD 8CHN with samples cut at the end", testing::module_file("8CHN", 0, {30000}, 8, 9000),
       audio(1084 + 2048, 9000, 1, 8, false, true, MediaContainer::mod)},
      {"MOD with 4094 sample bytes", testing::module_file("FLT4", 0, {2047}, 4, 9000), NoMedia{}},
      {"MOD unknown signature", testing::module_file("XYZW", 0, {6000}, 4, 12000), NoMedia{}},
  };
  // A nonzero size stands for bytes beyond those held, so the 256 MiB BMP limit is checked from a
  // 54-byte header.
  for (const Case& c : cases) {
    EXPECT_EQ(detect_bytes(c.bytes, c.size != 0 ? c.size : c.bytes.size()), c.expected) << c.name;
  }
}

// The pattern count follows the order table: with an entry of 127, 128 patterns of 1 KiB would run
// far past this file's end, so it is not taken as a module.
TEST(DetectMedia, ModOrderTableNamingPattern127) {
  Bytes module = testing::module_file("M.K.", 0, {3000}, 4, 9000);
  ASSERT_EQ(detect_bytes(module, module.size()), MediaInfo{audio(2108, 6000, 1, 8, false, true, MediaContainer::mod)});
  module[952 + 5] = 127;  // 128 patterns of 1 KiB would have to come before the samples
  EXPECT_EQ(detect_bytes(module, module.size()), MediaInfo{NoMedia{}});
}

// A failing read, a failing last seek or a size under 8192 each give NoMedia.
TEST(DetectMedia, FailuresGiveNone) {
  const Bytes wave = testing::pcm_wave(2, 16, 9000);
  testing::MemoryFile unreadable(wave);
  unreadable.fail_reads();
  EXPECT_EQ(detect_media(unreadable, wave.size()), MediaInfo{NoMedia{}});

  testing::MemoryFile fine(wave);
  ASSERT_NE(detect_media(fine, wave.size()), MediaInfo{NoMedia{}});
  testing::MemoryFile last_seek_fails(wave);
  // The good run's seek count is the number of its last seek; failing just that one still turns a
  // found WAV into NoMedia.
  last_seek_fails.fail_seek(fine.seeks());
  EXPECT_EQ(detect_media(last_seek_fails, wave.size()), MediaInfo{NoMedia{}});

  testing::MemoryFile small(wave);
  EXPECT_EQ(detect_media(small, 8191), MediaInfo{NoMedia{}});
  EXPECT_EQ(small.seeks(), 0u);  // nothing is read below 8192 bytes
}

// Detects through FdSeekableFile on a real descriptor and checks that the descriptor's offset is
// back at 0 afterwards.
MediaInfo detect_path(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0) << path;
  FdSeekableFile file(fd);
  const MediaInfo info = detect_media(file, std::filesystem::file_size(path));
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
  ::close(fd);
  return info;
}

// The sox tones are 9000 frames at 8000 Hz in WAV at 8, 16, 24 and 32 bits with 1, 2 or 6
// channels, plus AIFF and AIFC; each tool must exit with 0.
TEST(DetectMedia, FilesMadeByTools) {
  testing::MediaTempDir folder;
  const auto at = [&](const std::string& name) { return (folder.path() / name).string(); };
  struct Made {
    std::string name;
    std::vector<std::string> command;
    std::uint8_t channels;
    std::uint8_t bits;
    bool big_endian;
    bool signed_samples;
    MediaContainer container;
  };
  std::vector<Made> made;
  for (const unsigned bits : {8u, 16u, 24u, 32u}) {
    for (const unsigned channels : {1u, 2u, 6u}) {
      const std::string name = "tone" + std::to_string(bits) + "x" + std::to_string(channels) + ".wav";
      made.push_back({name,
                      {"sox", "-R", "-r", "8000", "-n", "-b", std::to_string(bits), "-c", std::to_string(channels),
                       at(name), "synth", "9000s", "sine", "440"},
                      static_cast<std::uint8_t>(channels),
                      static_cast<std::uint8_t>(bits),
                      false,
                      bits != 8,
                      MediaContainer::wav});
    }
  }
  made.push_back(
      {"tone.aiff",
       {"sox", "-R", "-r", "8000", "-n", "-b", "16", "-c", "2", at("tone.aiff"), "synth", "9000s", "sine", "440"},
       2,
       16,
       true,
       true,
       MediaContainer::aiff});
  made.push_back(
      {"tone8.aiff",
       {"sox", "-R", "-r", "8000", "-n", "-b", "8", "-c", "1", at("tone8.aiff"), "synth", "9000s", "sine", "440"},
       1,
       8,
       true,
       true,
       MediaContainer::aiff});
  made.push_back({"tone.aifc",
                  {"sox", "-R", "-r", "8000", "-n", "-b", "16", "-c", "1", "-t", "aifc", at("tone.aifc"), "synth",
                   "9000s", "sine", "440"},
                  1,
                  16,
                  true,
                  true,
                  MediaContainer::aiff});
  for (const Made& m : made) {
    ASSERT_EQ(testing::run_tool(m.command), 0) << m.name;
    const MediaInfo info = detect_path(at(m.name));
    const auto* found = std::get_if<AudioInfo>(&info);
    ASSERT_NE(found, nullptr) << m.name;
    // The offset is taken from the result; the size check below pins it, since these files end
    // with their samples.
    const AudioInfo expected{found->data_offset, 9000, PcmFormat{m.channels, m.bits, m.big_endian, m.signed_samples},
                             m.container};
    EXPECT_EQ(*found, expected) << m.name;
    // these tools put the samples last
    EXPECT_EQ(found->data_offset + 9000ull * m.channels * m.bits / 8, std::filesystem::file_size(at(m.name))) << m.name;
  }

  ASSERT_EQ(testing::run_tool({"espeak-ng", "-w", at("speech.wav"), "lossless audio from a speaking machine"}), 0);
  const auto speech_size = std::filesystem::file_size(at("speech.wav"));
  // espeak-ng's output is mono 16-bit WAV with a 44-byte header, so the frames are the remaining
  // bytes over two.
  EXPECT_EQ(detect_path(at("speech.wav")),
            MediaInfo{audio(44, (speech_size - 44) / 2, 1, 16, false, true, MediaContainer::wav)});

  ASSERT_EQ(testing::run_tool({"convert", "-size", "33x100", "gradient:red-blue", "BMP3:" + at("odd.bmp")}), 0);
  EXPECT_EQ(detect_path(at("odd.bmp")), MediaInfo{image(54, 33, 100, 100, 24)});
  ASSERT_EQ(testing::run_tool({"convert", "-size", "100x90", "gradient:white-black", "-type", "Palette", "-colors",
                               "64", "-compress", "None", "BMP3:" + at("palette.bmp")}),
            0);
  // A 64-colour palette picture is written at 8 bits with a 1024-byte palette: 54 + 1024 = 1078,
  // rows of 100 bytes.
  EXPECT_EQ(detect_path(at("palette.bmp")), MediaInfo{image(1078, 100, 90, 100, 8)});
  ASSERT_EQ(testing::run_tool({"convert", "-size", "100x90", "gradient:white-black", "-type", "Palette", "-colors",
                               "64", "-compress", "RLE", "BMP3:" + at("rle.bmp")}),
            0);
  // The same picture with RLE is refused, as the crafted RLE case is.
  EXPECT_EQ(detect_path(at("rle.bmp")), MediaInfo{NoMedia{}});
}

}  // namespace
}  // namespace dorvex
