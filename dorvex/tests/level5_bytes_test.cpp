// A level-5 archive of a mixed folder made here with fixed contents, times and modes keeps the bytes it was
// first written with: the planner's blocks and engines, media filters, Deflate segment lists and their chunks
// and the record framing together. A change in how the writer holds or hands on its data must not show in it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "dorvex/create_archive.h"
#include "support/deflate_files.h"
#include "support/fake_console.h"
#include "support/media_fixtures.h"
#include "support/ppmd_test_data.h"
#include "support/scratch_dir.h"
#include "support/writer_fixture.h"
#include "util/crc32.h"

namespace dorvex {
namespace {

using namespace dorvex::testing;
namespace fs = std::filesystem;

constexpr std::int64_t kTime = 1700000000;

// Machine-code-like bytes: short records drawn from a small vocabulary with random operands, so LZMA2 finds
// both near and far matches.
std::vector<std::uint8_t> binary_bytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::vector<std::uint8_t>> vocabulary(64);
  for (auto& word : vocabulary) {
    word.resize(3 + random() % 9);
    for (auto& byte : word) byte = static_cast<std::uint8_t>(random());
  }
  std::vector<std::uint8_t> out;
  while (out.size() < size) {
    append(out, vocabulary[random() % vocabulary.size()]);
    if (random() % 4 == 0) out.push_back(static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random()));
  }
  out.resize(size);
  return out;
}

// Stereo 16-bit PCM of two integer triangle waves and a little noise, with its WAV header.
std::vector<std::uint8_t> tone_wave(std::size_t frames) {
  std::mt19937 random(5);
  Bytes samples;
  for (std::size_t f = 0; f < frames; ++f) {
    for (std::size_t channel = 0; channel < 2; ++channel) {
      const auto triangle = [&](std::size_t period) {
        const auto phase = static_cast<std::int64_t>((f + channel * 37) % period);
        const auto half = static_cast<std::int64_t>(period / 2);
        return (phase < half ? phase : 2 * half - phase) * 16000 / half - 8000;
      };
      const std::int64_t value = triangle(200) + triangle(71) / 2 + static_cast<std::int64_t>(random() % 64) - 32;
      append_le(samples, static_cast<std::uint16_t>(value), 2);
    }
  }
  return wave_file({riff_chunk("fmt ", wave_format(1, 2, 16)), riff_chunk("data", samples)});
}

// Plucked strings (Karplus-Strong in integers), stereo 16-bit, with their WAV header: decaying tones that
// the audio codec predicts well.
std::vector<std::uint8_t> plucked_wave(std::size_t frames) {
  std::mt19937 random(6);
  std::vector<std::int32_t> left(frames), right(frames);
  for (auto* channel : {&left, &right}) {
    const std::size_t period = channel == &left ? 109 : 83;
    for (std::size_t f = 0; f < frames; ++f) {
      if (f <= period) {
        (*channel)[f] = static_cast<std::int32_t>(random() % 20000) - 10000;
      } else {
        (*channel)[f] = ((*channel)[f - period] + (*channel)[f - period - 1]) * 255 / 512;
      }
    }
  }
  Bytes samples;
  for (std::size_t f = 0; f < frames; ++f) {
    append_le(samples, static_cast<std::uint16_t>(left[f]), 2);
    append_le(samples, static_cast<std::uint16_t>(right[f] + left[f] / 4), 2);
  }
  return wave_file({riff_chunk("fmt ", wave_format(1, 2, 16)), riff_chunk("data", samples)});
}

// A 24-bit picture of soft gradients behind its BMP header.
std::vector<std::uint8_t> gradient_bitmap(std::int32_t width, std::int32_t height) {
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  Bytes bytes = bmp_file({width, height}, 54 + stride * static_cast<std::size_t>(height));
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint8_t* pixel = &bytes[54 + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3];
      pixel[0] = static_cast<std::uint8_t>(x + y / 3);
      pixel[1] = static_cast<std::uint8_t>((x * y) / 97);
      pixel[2] = static_cast<std::uint8_t>(255 - y);
    }
  }
  return bytes;
}

void put(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  write_file_bytes(path, bytes);
}

void mixed_folder(const fs::path& root) {
  auto gzip = gzip_member(deflate_sample_text(60000, 21));
  append(gzip, gzip_member(deflate_sample_text(30000, 22), 0x08));
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = {
      {"notes.txt", varied_text(300000, 11)},
      {"docs/readme.md", varied_text(120000, 12)},
      {"docs/empty.txt", {}},
      {"bin/tool", binary_bytes(400000, 13)},
      {"bin/libthing.so.1", binary_bytes(250000, 14)},
      {"archives/two.gz", gzip},
      {"archives/report.docx", zip_with_streams({document_markup(90000, 23), deflate_sample_text(20000, 24)})},
      {"archives/paper.pdf", pdf_with_stream(deflate_sample_text(40000, 25), "\n")},
      {"media/tone.wav", tone_wave(60000)},
      {"media/strings.wav", plucked_wave(80000)},
      {"media/picture.bmp", gradient_bitmap(300, 200)},
  };
  for (const auto& [name, bytes] : files) put(root / name, bytes);
}

// Every file and folder under root, and root itself, gets the same time and ordinary permissions.
void settle(const fs::path& root) {
  std::vector<fs::path> paths{root};
  for (const auto& item : fs::recursive_directory_iterator(root)) paths.push_back(item.path());
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
    ::chmod(it->c_str(), fs::is_directory(*it) ? 0755 : 0644);
    set_mtime(*it, kTime);
  }
}

TEST(Level5Bytes, AMixedFolderKeepsTheBytesItWasFirstWrittenWith) {
  ScratchDir dir;
  const fs::path source = dir / "mixed";
  mixed_folder(source);
  settle(source);
  const fs::path archive = dir / "a.dvx";
  FakeConsole console;
  create_archive(pack_options(archive, {source}, 5), console);
  const std::vector<std::uint8_t> bytes = read_file_bytes(archive);
  Crc32 crc;
  crc.update(bytes);
  EXPECT_EQ(bytes.size(), 509655u);
  EXPECT_EQ(crc.value(), 3373262115u);
}

}  // namespace
}  // namespace dorvex
