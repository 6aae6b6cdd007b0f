// Size and speed of the lossless audio codec at every effort against `flac -8`, on speech made by espeak-ng and
// a music-like recording made by sox (plucked chords with reverb over a faint noise floor).
// Sizes count what a NAC body holds: per block a 4-byte length and the block. flac's file is written without
// padding and seek table, so both sides carry only their own framing.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/detect_media.h"
#include "media/pcm_samples.h"
#include "nac/nac_decoder.h"
#include "nac/nac_encoder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Builds a null-terminated argv of pointers into the strings, starts argv[0] through a PATH
// search, waits for it, and throws unless the child exits normally with status 0. The error text
// reads argv[1], so callers always pass at least two words.
void run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child gets descriptor 2 opened on /dev/null, so progress and warnings from sox, flac and
  // espeak-ng stay out of the printed table while their stdout is untouched.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // The || chain waits only when the spawn succeeded; a signal or a nonzero exit counts as failure
  // just like a failed start.
  if (started != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("failed: " + argv[0] + " " + argv[1]);
  }
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The detected audio header plus only the sample bytes of the file, without header or trailing
// chunks.
struct Pcm {
  dorvex::AudioInfo audio;
  std::vector<std::uint8_t> data;
};

// Reads the whole file into memory, lets detect_media locate the sample data through a separate
// descriptor, then keeps exactly frame_count * frame_bytes bytes from data_offset. For example,
// 1000 frames of 4 bytes at offset 44 keep bytes 44 to 4043.
Pcm read_pcm(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const int fd = ::open(path.c_str(), O_RDONLY);
  dorvex::FdSeekableFile source(fd);
  // The descriptor is closed only after detection, since the FdSeekableFile reads through it.
  const dorvex::MediaInfo info = dorvex::detect_media(source, file.size());
  ::close(fd);
  const auto* audio = std::get_if<dorvex::AudioInfo>(&info);
  // Anything detect_media does not report as AudioInfo stops the benchmark instead of being coded
  // as raw bytes.
  if (audio == nullptr) throw std::runtime_error("not PCM audio: " + path.string());
  const auto begin = file.begin() + static_cast<std::ptrdiff_t>(audio->data_offset);
  return {*audio, {begin, begin + static_cast<std::ptrdiff_t>(audio->frame_count * audio->format.frame_bytes())}};
}

struct NacFigures {
  std::uint64_t bytes = 0;
  double encode_seconds = 0;
  double decode_seconds = 0;
};

// Codes the samples in 4096-frame blocks with one encoder reused for every block, then decodes
// every block and compares the result byte for byte. Encode time includes the PCM-to-sample
// conversion; decode time includes converting back to PCM.
NacFigures measure_nac(const Pcm& pcm, unsigned effort) {
  const dorvex::PcmFormat& format = pcm.audio.format;
  const std::size_t frame_bytes = format.frame_bytes();
  std::vector<std::vector<std::uint8_t>> blocks;
  std::vector<std::size_t> frames;
  // One set of per-channel buffers, sized for a full block, is reused by every iteration.
  auto samples = dorvex::new_channel_buffers(format.channels, 4096);
  NacFigures figures;
  dorvex::NacEncoder encoder;
  auto start = Clock::now();
  for (std::uint64_t first = 0; first < pcm.audio.frame_count; first += 4096) {
    // Only the last block can be short: 10000 frames give blocks of 4096, 4096 and 1808 frames.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(4096, pcm.audio.frame_count - first));
    dorvex::pcm_to_samples(std::span(pcm.data).subspan(first * frame_bytes, count * frame_bytes), format, samples);
    blocks.push_back(encoder.encode(samples, format.bits_per_sample, effort, false));
    frames.push_back(count);
    // The 4 counts the per-block length that a NAC body stores in front of each block.
    figures.bytes += 4 + blocks.back().size();
  }
  figures.encode_seconds = seconds_since(start);
  start = Clock::now();
  std::vector<std::uint8_t> restored;
  // Reserving the full size keeps reallocation out of the timed decode loop.
  restored.reserve(pcm.data.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // Each block is decoded with the frame count recorded for it at encode time and appended in
    // order.
    dorvex::samples_to_pcm(dorvex::nac_decode_block(blocks[i], format.channels, format.bits_per_sample, frames[i]),
                           format, restored);
  }
  figures.decode_seconds = seconds_since(start);
  // A mismatch throws, so no size or time is printed for a coding that does not restore the input.
  if (restored != pcm.data) throw std::runtime_error("round trip failed");
  return figures;
}

// Why a stereo file falls short: each block's channel pair coded as the cheapest of the four pairings, each
// subframe measured as a one-channel block (so within a byte of its size inside a stereo block).
std::uint64_t best_pairing_bytes(const Pcm& pcm) {
  // Only called for two-channel audio, so the buffers hold exactly channels 0 and 1.
  const dorvex::PcmFormat& format = pcm.audio.format;
  const unsigned bits = format.bits_per_sample;
  auto samples = dorvex::new_channel_buffers(2, 4096);
  std::uint64_t total = 0;
  // Sizes one channel coded alone as a block with effort 2 at the given sample width; the vector
  // is taken by value so it can be moved into the ChannelSamples.
  const auto size = [](std::vector<std::int64_t> channel, unsigned width) {
    return static_cast<std::uint64_t>(
        dorvex::nac_encode_block(dorvex::ChannelSamples{std::move(channel)}, width, 2, false).size());
  };
  for (std::uint64_t first = 0; first < pcm.audio.frame_count; first += 4096) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(4096, pcm.audio.frame_count - first));
    dorvex::pcm_to_samples(std::span(pcm.data).subspan(first * format.frame_bytes(), count * format.frame_bytes()),
                           format, samples);
    std::vector<std::int64_t> mid(count), side(count);
    for (std::size_t i = 0; i < count; ++i) {
      // Mid is the floor of the average (the shift rounds toward minus infinity), side the plain
      // difference. Left 5 and right -2 give mid 1 and side 7. Side can need one bit more than the
      // input: 32767 and -32768 give 65535, hence bits + 1 below.
      mid[i] = (samples[0][i] + samples[1][i]) >> 1;
      side[i] = samples[0][i] - samples[1][i];
    }
    const std::uint64_t left = size(samples[0], bits), right = size(samples[1], bits);
    const std::uint64_t m = size(mid, bits), s = size(side, bits + 1);
    // Each pairing keeps enough to rebuild left and right: left/right, left/side, side/right and
    // mid/side. The cheapest is taken per block and, as in measure_nac, 4 bytes of block length
    // are added.
    total += 4 + std::min({left + right, left + s, s + right, m + s});
  }
  return total;
}

// Synthesizes each of the 8 chords twice as 1.25 s plucked notes (16 notes, 20 s), joins them with
// reverb and normalizes the peak to -2 dB, then mixes in 20 s of faint pink noise so both inputs
// have the same length.
void make_music(const fs::path& folder, const fs::path& target) {
  const char* chords[] = {"C3 E4 G4 C5", "A2 E4 A4 C5", "F2 F4 A4 C5", "G2 D4 G4 B4",
                          "C3 E4 G4 C5", "A2 C4 E4 A4", "D3 F4 A4 D5", "G2 B3 D4 G4"};
  std::vector<std::string> concat{"sox", "-R"};
  int index = 0;
  for (const char* chord : chords) {
    for (int repeat = 0; repeat < 2; ++repeat) {
      const std::string note = (folder / ("note" + std::to_string(index++) + ".wav")).string();
      // -R makes sox repeatable, so every run codes the same samples; -n is the null input that
      // synth fills for 1.25 s.
      std::vector<std::string> argv{"sox", "-R", "-r", "44100", "-n", "-b", "16", "-c", "2", note, "synth", "1.25"};
      std::string text = chord;
      // Splits the chord at spaces into one pluck per note: "C3 E4 G4 C5" adds pluck C3, pluck E4,
      // pluck G4 and pluck C5.
      for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t space = text.find(' ', at);
        argv.insert(argv.end(), {"pluck", text.substr(at, space - at)});
        // After the last note find returns npos, which ends the loop.
        at = space == std::string::npos ? space : space + 1;
      }
      // remix builds the left channel from the first two tones and the right from the last two.
      argv.insert(argv.end(), {"remix", "1,2", "3,4", "gain", "-6"});
      run(argv);
      concat.push_back(note);
    }
  }
  const std::string chords_file = (folder / "chords.wav").string();
  // With several inputs sox joins them in order; gain -n -2 normalizes the result to a -2 dB peak.
  concat.insert(concat.end(), {chords_file, "reverb", "50", "50", "80", "gain", "-n", "-2"});
  run(concat);
  const std::string noise = (folder / "noise.wav").string();
  run({"sox", "-R", "-r", "44100", "-n", "-b", "16", "-c", "2", noise, "synth", "20", "pinknoise", "vol", "0.003"});
  // -m mixes the chords and the noise sample by sample instead of joining them.
  run({"sox", "-R", "-m", chords_file, noise, target.string()});
}

void make_speech(const fs::path& folder, const fs::path& target) {
  const fs::path text = folder / "speech.txt";
  // The temporary stream is flushed and closed at the end of this statement, before espeak-ng
  // reads the file.
  std::ofstream(text) << "The archive keeps every file exactly as it was, byte for byte. Audio files are stored "
                         "through a lossless codec that predicts each sample from the ones before it and codes only "
                         "the small errors that remain. Speech compresses well because the voice changes slowly, "
                         "while music with many instruments and a lot of noise leaves larger errors behind. The "
                         "benchmark compares the size of the coded samples with what a well known free lossless "
                         "audio coder reaches at its strongest setting, and how long both take.";
  run({"espeak-ng", "-f", text.string(), "-w", target.string()});
}

}  // namespace

// Every file is made in a fresh temporary folder, so runs do not share state; the folder is
// removed on success and on failure alike.
int main() {
  char pattern[] = "/tmp/nac-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path folder = pattern;
  int status = 0;
  try {
    const fs::path speech = folder / "speech.wav", music = folder / "music.wav";
    make_speech(folder, speech);
    make_music(folder, music);
    std::printf("%-7s %10s %10s %7s | %-8s %10s %7s %7s %9s\n", "file", "pcm", "flac -8", "flac s", "nac", "bytes",
                "enc s", "dec s", "vs flac");
    for (const fs::path& wav : {speech, music}) {
      const Pcm pcm = read_pcm(wav);
      const fs::path flac = folder / (wav.stem().string() + ".flac");
      const auto start = Clock::now();
      // flac runs once per file and is timed as a whole process; -f overwrites and -s silences its
      // output.
      run({"flac", "-8", "--no-padding", "--no-seektable", "-f", "-s", "-o", flac.string(), wav.string()});
      const double flac_seconds = seconds_since(start);
      const auto flac_bytes = static_cast<double>(fs::file_size(flac));
      // All three efforts code the same PCM, so the flac columns repeat on each row.
      for (unsigned effort = 0; effort <= 2; ++effort) {
        const NacFigures nac = measure_nac(pcm, effort);
        // The last column is the NAC size relative to flac: 1,050,000 bytes against 1,000,000
        // prints +5.00%.
        std::printf("%-7s %10zu %10.0f %7.3f | effort %u %10llu %7.3f %7.3f %+8.2f%%\n", wav.stem().c_str(),
                    pcm.data.size(), flac_bytes, flac_seconds, effort, static_cast<unsigned long long>(nac.bytes),
                    nac.encode_seconds, nac.decode_seconds,
                    100.0 * (static_cast<double>(nac.bytes) / flac_bytes - 1.0));
      }
      // Only stereo audio fits best_pairing_bytes, which reads exactly two channels.
      if (pcm.audio.format.channels == 2) {
        const auto best = static_cast<double>(best_pairing_bytes(pcm));
        std::printf("%-7s effort 2 with the cheapest channel pairing per block: %.0f bytes, %+.2f%% vs flac -8\n",
                    wav.stem().c_str(), best, 100.0 * (best / flac_bytes - 1.0));
      }
    }
    std::printf(
        "goal: effort 2 within +5%% of flac -8 (flac's time includes starting the process and reading the "
        "file)\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "nac_bench: %s\n", error.what());
    status = 1;
  }
  // The error_code overload keeps a failed removal from throwing after the exit status is already
  // set.
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return status;
}
