// Level 1 on media files against `zstd -3`, side by side in one run: a folder of WAV and AIFF files (speech from
// espeak-ng, plucked chords, a noisy sweep, an 8-bit organ and brown noise from sox) and a folder of BMP files
// (ImageMagick's built-in pictures, a fractal, a gradient and an 8-bit palette picture), all made here with fixed
// seeds and times. Level 1 runs as the program runs it (media filters on, zstd workers for the body); zstd reads
// a tar of the same folder. Goal: level 1 throughput at least 0.8x that of `zstd -3 -T1` on each folder (the
// `-T0` ratio is shown too), with every archive byte as the media filters wrote them before they were made
// faster: the SHA-256 of each archive is checked against the one recorded below (only meaningful when the
// corpus, whose hash is printed too, matches the recorded one; other tool versions make other files).
// Usage: media_level1_bench [runs, default 5]   (the three take turns; each figure is the fastest of its runs)
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <utime.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dorvex/archive_options.h"
#include "dorvex/archive_options.h"
#include "dorvex/create_archive.h"
#include "dorvex/extract_archive.h"
#include "dorvex/read_archive.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::time_t kCorpusTime = 1700000000;

struct Folder {
  const char* name;
  std::vector<std::string> commands;  // run in the folder
  const char* corpus_sha256;          // of the folder's tar, as recorded
  const char* archive_sha256;         // of its level-1 archive, as the media filters wrote it before
};

const std::vector<Folder>& folders() {
  static const std::vector<Folder> table = {
      {"audio",
       {"for v in en:0 en-us:1 de:2 fr:3; do for s in 120 170; do espeak-ng -v ${v%:*} -s $s -w speech-${v#*:}-$s.wav "
        "\"$(sed -n \"$((${v#*:} + 1))p\" ../texts)\"; done; done",
        "sox -R -n -r 44100 -b 16 -c 2 pluck-220.wav synth 20 pluck 220 pluck 277 pluck 330 fade 0 20 2 reverb 40",
        "sox -R -n -r 44100 -b 16 -c 2 pluck-196.wav synth 20 pluck 196 pluck 247 pluck 294 fade 0 20 2 reverb 40",
        "sox -R -n -r 44100 -b 16 -c 2 pluck-262.wav synth 20 pluck 262 pluck 330 pluck 392 fade 0 20 2 reverb 40",
        "sox -R -n -r 48000 -b 24 -c 2 sweep24.wav synth 12 sine 100-8000 pinknoise vol 0.4",
        "sox -R -n -r 22050 -b 8 -c 1 organ8.wav synth 20 sine 330 square 495 vol 0.3",
        "sox -R -n -r 44100 -b 16 -c 2 chime.aiff synth 15 pluck 440 pluck 660 fade 0 15 3 reverb 60",
        "sox -R speech-0-120.wav -r 44100 -c 2 speech-stereo.aiff",
        "sox -R -n -r 44100 -b 24 -c 1 brown24.aiff synth 10 brownnoise vol 0.5"},
       "b91e0d3359be7e6e522f034c1d3a9e1283bf7dd096c665ccbe04365c05a6251b",
       "ec0f83e21a7f2200ee3502cb88686f766774423f712ac595a56f1a070db54b73"},
      {"pictures",
       {"for p in logo rose wizard granite netscape; do convert $p: -resize 1280x960\\! BMP3:$p.bmp; done",
        "for p in logo rose; do convert $p: -resize 640x480\\! BMP3:$p-small.bmp; done",
        "convert -seed 7 -size 1601x1201 plasma:fractal -blur 0x1 BMP3:plasma.bmp",
        "convert -size 1025x800 gradient:navy-orange BMP3:gradient.bmp",
        "convert wizard: -resize 1280x960\\! -type Palette -colors 200 -compress None BMP3:wizard8.bmp"},
       "c56b04d22cbb721d2795d7551f1159a0efc4202eb9917371e6d8940fefeed13d",
       "88f9dc051590b2781698061a3acac2309fa030fb01969c063d12188d1166725a"},
  };
  return table;
}

constexpr const char* kSpeechTexts =
    "The archive keeps every sample of the recording exactly as it was captured, bit for bit, and it does so for "
    "every file in the folder, whatever its length or its rate. The archive keeps every sample exactly.\n"
    "Lossless audio coding predicts each sample from the ones before it and stores only the small residual, which "
    "takes far fewer bits than the sample itself. Lossless coding predicts each sample.\n"
    "Ein verlustfreier Kodierer sagt jeden Abtastwert aus seinen Vorgaengern voraus und speichert nur den kleinen "
    "Rest, der viel weniger Bits braucht. Ein verlustfreier Kodierer sagt voraus.\n"
    "Le codage sans perte predit chaque echantillon a partir des precedents et ne garde que le petit residu, qui "
    "tient en bien moins de bits. Le codage sans perte predit chaque echantillon.\n";

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

void run(const std::string& command) {
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("failed: " + command);
}

std::string sha256_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("cannot hash " + path.string());
  }
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    text += pair;
  }
  return text;
}

// Fixed times and permission bits, so the archive of the same files is the same bytes in every run.
void settle(const fs::path& folder) {
  const utimbuf times{kCorpusTime, kCorpusTime};
  for (const auto& item : fs::directory_iterator(folder)) {
    fs::permissions(item.path(), fs::perms(0644));
    ::utime(item.path().c_str(), &times);
  }
  ::utime(folder.c_str(), &times);
}

void pack_level1(const fs::path& folder, const fs::path& archive) {
  const dorvex::LevelSettings settings = dorvex::level_settings(1);
  dorvex::ArchiveOptions options;
  options.archive_path = archive.string();
  options.names = {folder.string()};
  options.method = settings.method;
  options.level = settings.level;
  options.quiet = true;
  options.name_mode = dorvex::NameMode::last_component;
  options.archive_overwrite = dorvex::ArchiveOverwrite::replace;
  dorvex::create_archive(options);
}

double seconds_of(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Timings {
  double dvx = 1e300;
  double zstd_t1 = 1e300;
  double zstd_t0 = 1e300;
};

// The three take turns, so that a busy moment of the machine does not fall on one of them only; each keeps its
// fastest run.
Timings fastest_in_turns(int runs, const fs::path& folder, const fs::path& archive, const fs::path& tar) {
  Timings best;
  for (int i = 0; i < runs; ++i) {
    best.dvx = std::min(best.dvx, seconds_of([&] { pack_level1(folder, archive); }));
    const auto zstd = [&](const std::string& threads) {
      run("zstd -q -3 " + threads + " -c " + quoted(tar) + " > /dev/null");
    };
    best.zstd_t1 = std::min(best.zstd_t1, seconds_of([&] { zstd("-T1"); }));
    best.zstd_t0 = std::min(best.zstd_t0, seconds_of([&] { zstd("-T0"); }));
  }
  return best;
}


bool extracts_to(const fs::path& archive, const fs::path& folder, const fs::path& destination) {
  dorvex::ArchiveOptions options = dorvex::reader_options(archive.string(), std::nullopt);
  options.destination = destination;
  options.quiet = true;
  dorvex::extract_archive(options);
  for (const auto& item : fs::directory_iterator(folder)) {
    const fs::path copy = destination / folder.filename() / item.path().filename();
    if (!fs::exists(copy) || sha256_of(copy) != sha256_of(item.path())) return false;
  }
  return true;
}

double mb_per_s(std::uint64_t bytes, double seconds) { return static_cast<double>(bytes) / 1e6 / seconds; }

// The machine's load average as /proc/loadavg gives it (1, 5 and 15 minutes): the ratios mean little on a busy
// machine.
std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  char pattern[] = "/tmp/media_level1_bench_XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path work(pattern);
  bool all_met = true;
  try {
    std::ofstream(work / "texts") << kSpeechTexts;
    std::printf("load average at the start: %s\n", load_average().c_str());
    std::printf("%-9s %10s %9s | %-24s | %-16s | %-16s | %-7s | %s\n", "folder", "bytes", "files", "dvx level 1",
                "zstd -3 -T1", "zstd -3 -T0", "ratio", "archive bytes");
    for (const Folder& folder : folders()) {
      const fs::path dir = work / folder.name;
      fs::create_directories(dir);
      for (const std::string& command : folder.commands) run("cd " + quoted(dir) + " && " + command + " 2>/dev/null");
      settle(dir);
      const fs::path tar = work / (std::string(folder.name) + ".tar");
      run("tar --sort=name --owner=0 --group=0 --numeric-owner -C " + quoted(work) + " -cf " + quoted(tar) + " " +
          folder.name);
      std::uint64_t bytes = 0;
      std::size_t files = 0;
      for (const auto& item : fs::directory_iterator(dir)) {
        bytes += item.file_size();
        ++files;
      }

      const fs::path archive = work / (std::string(folder.name) + ".dvx");
      const Timings timings = fastest_in_turns(runs, dir, archive, tar);
      const double dvx = timings.dvx;
      const double zstd_t1 = timings.zstd_t1;
      const double zstd_t0 = timings.zstd_t0;
      const std::uint64_t archive_bytes = fs::file_size(archive);
      const bool round_trip = extracts_to(archive, dir, work / ("out-" + std::string(folder.name)));
      const std::string corpus_hash = sha256_of(tar);
      const std::string archive_hash = sha256_of(archive);
      const double ratio_t1 = zstd_t1 / dvx;
      const double ratio_t0 = zstd_t0 / dvx;
      const bool same_corpus = corpus_hash == folder.corpus_sha256;
      const bool unchanged = archive_hash == folder.archive_sha256;
      const bool met = ratio_t1 >= 0.8 && round_trip && (!same_corpus || unchanged);
      all_met = all_met && met;
      std::printf("%-9s %10llu %9zu | %6.3f s %6.1f MB/s %5.1f%% | %6.3f s %6.1f MB/s | %6.3f s %6.1f MB/s | %5.2fx "
                  "| %s\n",
                  folder.name, static_cast<unsigned long long>(bytes), files, dvx, mb_per_s(bytes, dvx),
                  100.0 * static_cast<double>(archive_bytes) / static_cast<double>(bytes), zstd_t1,
                  mb_per_s(bytes, zstd_t1), zstd_t0, mb_per_s(bytes, zstd_t0), ratio_t1,
                  !same_corpus ? "corpus differs from the recorded one, not compared"
                  : unchanged  ? "unchanged"
                               : "CHANGED");
      std::printf("          level-1 throughput / zstd -3 -T1: %.2fx (goal at least 0.80) %s; / zstd -3 -T0: %.2fx; "
                  "extracted %s\n",
                  ratio_t1, ratio_t1 >= 0.8 ? "met" : "NOT MET", ratio_t0, round_trip ? "byte for byte" : "WRONG");
      std::printf("          corpus sha256 %s\n          archive sha256 %s\n", corpus_hash.c_str(),
                  archive_hash.c_str());
    }
    std::printf("load average at the end: %s\n", load_average().c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "media_level1_bench: %s\n", error.what());
    fs::remove_all(work);
    return 1;
  }
  fs::remove_all(work);
  return all_met ? 0 : 1;
}
