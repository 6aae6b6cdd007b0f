// Real media files made at test time, packed at every level with each media filter setting and extracted
// again: the bytes survive and each entry carries the filter the writer was expected to choose.
#include <gtest/gtest.h>

#include <memory>

#include "dorvex/create_archive.h"
#include "dorvex/extract_archive.h"
#include "support/media_archive_support.h"
#include "support/media_fixtures.h"
#include "support/media_tools.h"
#include "support/scratch_dir.h"
#include "support/writer_fixture.h"

namespace dorvex {
namespace {

using namespace dorvex::testing;
namespace fs = std::filesystem;

// Short names for the three media filter settings used in the parameter list.
constexpr MediaFilters kAutomatic = MediaFilters::automatic;
constexpr MediaFilters kOff = MediaFilters::off;
constexpr MediaFilters kForced = MediaFilters::forced;

// Each pair is a filter class (1 for these audio methods, 2 for the bitmap method) and then a
// method number, as read back from the archive.
constexpr StoredFilter kNac{1, 1};
constexpr StoredFilter kShuffle{1, 2};
constexpr StoredFilter kShuffleDelta{1, 3};
constexpr StoredFilter kMed{2, 1};

struct MediaSource {
  std::string name;
  // An empty command means the file is written by the test itself after the tools have run.
  std::vector<std::string> command;      // empty: built in the test
  std::optional<StoredFilter> automatic;  // the probe's choice with automatic media filters
  StoredFilter forced;                    // with forced media filters
};

// Builds a sox command for a 9000-sample tone at 8000 Hz sweeping from 300 to 3000 Hz. -R runs sox
// in repeatable mode.
std::vector<std::string> sox_tone(const std::string& path, unsigned bits, unsigned channels, const char* type = "") {
  std::vector<std::string> command{"sox", "-R", "-r", "8000", "-n", "-b", std::to_string(bits), "-c",
                                   std::to_string(channels)};
  // Without a type, sox picks the container from the output file's extension.
  if (*type != '\0') command.insert(command.end(), {"-t", type});
  command.insert(command.end(), {path, "synth", "9000s", "sine", "300-3000"});
  return command;
}

// A module whose one sample (8000 bytes) is a signed 8-bit sine.
std::vector<std::uint8_t> sine_module() {
  Bytes module = module_file("M.K.", 0, {4000}, 4, 8000);
  const std::vector<std::uint8_t> sine = sine_pcm(8000, 1, 8);
  // The sine fills the last 8000 bytes of the module. XOR with 0x80 flips each byte's top bit,
  // turning offset-binary bytes into two's complement.
  for (std::size_t i = 0; i < sine.size(); ++i) module[module.size() - sine.size() + i] = sine[i] ^ 0x80;
  return module;
}

class MediaRoundTrip : public ::testing::TestWithParam<std::tuple<int, MediaFilters>> {
 protected:
  // Makes every media file once for the whole suite. The files are only read afterwards, so all
  // parameter sets share them.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<MediaTempDir>();
    const fs::path media = folder_->path() / "media";
    fs::create_directories(media);
    const auto at = [&](const std::string& name) { return (media / name).string(); };
    for (const unsigned bits : {8u, 16u, 24u, 32u}) {
      for (const unsigned channels : {1u, 2u, 6u}) {
        const std::string name = "tone" + std::to_string(bits) + "x" + std::to_string(channels) + ".wav";
        // sox repeats the tone in all six channels: zstd finds each frame's copies, the codec codes them apart
        std::optional<StoredFilter> automatic = kNac;
        if (channels == 6 && bits == 16) automatic = kShuffle;
        if (channels == 6 && bits > 16) automatic = std::nullopt;
        sources_.push_back({name, sox_tone(at(name), bits, channels), automatic, kNac});
      }
    }
    sources_.push_back({"tone.aiff", sox_tone(at("tone.aiff"), 16, 2), kNac, kNac});
    sources_.push_back(
        {"speech.wav", {"espeak-ng", "-w", at("speech.wav"), "lossless audio from a speaking machine"}, kNac, kNac});
    sources_.push_back({"odd.bmp", {"convert", "-size", "33x100", "gradient:red-blue", "BMP3:" + at("odd.bmp")}, kMed, kMed});
    sources_.push_back({"noise.wav",
                        {"sox", "-R", "-r", "8000", "-n", "-b", "16", "-c", "1", at("noise.wav"), "synth", "9000s",
                         "whitenoise"},
                        std::nullopt,
                        kNac});
    // The module is written after the tools have run, so it has no command.
    sources_.push_back({"song.mod", {}, kShuffleDelta, kNac});
    for (const MediaSource& source : sources_) {
      if (!source.command.empty()) {
        ASSERT_EQ(run_tool(source.command), 0) << source.name;
      }
    }
    write_file_bytes(media / "song.mod", sine_module());
    // The one non-media file. It must never carry a filter.
    write_file_bytes(media / "notes.txt", bytes_of("not a media file\n"));
  }
  static void TearDownTestSuite() {
    sources_.clear();
    folder_.reset();
  }
  static fs::path media_folder() { return folder_->path() / "media"; }

  static std::unique_ptr<MediaTempDir> folder_;
  static std::vector<MediaSource> sources_;
  ScratchDir dir_;
};

std::unique_ptr<MediaTempDir> MediaRoundTrip::folder_;
std::vector<MediaSource> MediaRoundTrip::sources_;

TEST_P(MediaRoundTrip, BytesSurviveAndTheExpectedFilterIsStored) {
  const auto [level, media_filters] = GetParam();
  const fs::path archive = dir_ / "media.dvx";
  create_archive(media_pack_options(archive, {media_folder()}, static_cast<std::uint8_t>(level), media_filters));

  const auto filters = stored_filters(archive);
  for (const MediaSource& source : sources_) {
    std::optional<StoredFilter> expected;
    // At level 0, or with filters off, no entry may carry a filter, so expected stays empty.
    if (level != 0 && media_filters == MediaFilters::automatic) expected = source.automatic;
    if (level != 0 && media_filters == MediaFilters::forced) expected = source.forced;
    const auto found = filters.find("media/" + source.name);
    ASSERT_NE(found, filters.end()) << source.name;
    EXPECT_EQ(found->second, expected) << source.name << " at level " << level << ", media filters "
                                       << static_cast<int>(media_filters);
  }
  EXPECT_EQ(filters.at("media/notes.txt"), std::nullopt);

  extract_archive(unpack_options(archive, dir_ / "out"));
  for (const MediaSource& source : sources_) {
    // Every source must extract byte for byte, whatever filter was stored.
    EXPECT_EQ(read_file_bytes(dir_ / "out/media" / source.name), read_file_bytes(media_folder() / source.name))
        << source.name;
  }
}

// Level 5 weighs the same probe (at the highest effort) inside engine blocks; levels 1 to 4 every setting.
INSTANTIATE_TEST_SUITE_P(Levels, MediaRoundTrip,
                         ::testing::Values(std::tuple(0, kAutomatic), std::tuple(1, kAutomatic), std::tuple(1, kOff),
                                           std::tuple(1, kForced), std::tuple(2, kAutomatic), std::tuple(2, kOff),
                                           std::tuple(2, kForced), std::tuple(3, kAutomatic), std::tuple(3, kOff),
                                           std::tuple(3, kForced), std::tuple(4, kAutomatic), std::tuple(4, kOff),
                                           std::tuple(4, kForced), std::tuple(5, kAutomatic), std::tuple(5, kForced)));

TEST_F(MediaRoundTrip, StatusLinesNameContainerAndMethod) {
  FakeConsole console;
  ArchiveOptions options = media_pack_options(dir_ / "media.dvx", {media_folder()}, 3, kAutomatic);
  options.quiet = false;
  create_archive(options, console);
  for (const char* line : {"Adding    media/tone16x2.wav   [WAV NAC]\n", "Adding    media/tone.aiff   [AIFF NAC]\n",
                           "Adding    media/song.mod   [MOD Shuf+Delta]\n", "Adding    media/odd.bmp   [BMP MED]\n",
                           "Adding    media/tone16x6.wav   [WAV Shuffle]\n", "Adding    media/noise.wav\n",
                           "Adding    media/tone24x6.wav\n", "Adding    media/notes.txt\n"}) {
    EXPECT_NE(console.output_text.find(line), std::string::npos) << line << console.output_text;
  }
  // 17 media sources, minus the two 6-channel tones above 16 bits and the noise that the probe
  // leaves unfiltered, gives 14.
  EXPECT_NE(console.output_text.find("\n14 media file(s) were compressed with media filters.\n"), std::string::npos)
      << console.output_text;
}

}  // namespace
}  // namespace dorvex
