// Packs one folder into a .dvx archive at a given level and extracts it again, timing both; the figures the
// comparison script (compare_dvx.sh) sets beside those of zstd, xz and 7-Zip on the same corpus.
//   dvx_bench pack LEVEL FOLDER ARCHIVE [THREADS]   prints: pack level L: IN bytes -> OUT bytes, S s, MB/s
//                                                   (THREADS: zstd workers of levels 1-4, default one per processor)
//   dvx_bench extract ARCHIVE DESTINATION   prints: extract: OUT bytes, S s, MB/s
//   dvx_bench checkpoints LEVEL FOLDER ARCHIVE   prints the longest time between two checkpoints of the pack, on
//                                                one thread: how long a cancel or pause may wait (goal: under 1 s)
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dorvex/archive_error.h"
#include "dorvex/archive_options.h"
#include "dorvex/archive_options.h"
#include "dorvex/archive_progress.h"
#include "dorvex/create_archive.h"
#include "dorvex/extract_archive.h"

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t file_size(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

dorvex::ArchiveOptions pack_options(int level, const std::string& folder, const std::string& archive,
                                    std::uint64_t threads) {
  const dorvex::LevelSettings settings = dorvex::level_settings(static_cast<std::uint8_t>(level));
  dorvex::ArchiveOptions options;
  options.archive_path = archive;
  options.names = {folder};
  options.method = settings.method;
  options.level = settings.level;
  options.threads = threads;
  options.quiet = true;
  options.name_mode = dorvex::NameMode::last_component;
  options.archive_overwrite = dorvex::ArchiveOverwrite::replace;
  return options;
}

int pack(int level, const std::string& folder, const std::string& archive, std::uint64_t threads) {
  dorvex::ArchiveOptions options = pack_options(level, folder, archive, threads);
  const auto start = Clock::now();
  dorvex::create_archive(options);
  const double seconds = seconds_since(start);
  const std::uint64_t bytes_in = options.progress->total.load();
  std::printf("pack level %d: %llu bytes -> %llu bytes, %.2f s, %.1f MB/s\n", level,
              static_cast<unsigned long long>(bytes_in), static_cast<unsigned long long>(file_size(archive)), seconds,
              static_cast<double>(bytes_in) / 1e6 / seconds);
  return 0;
}

int checkpoints(int level, const std::string& folder, const std::string& archive) {
  dorvex::ArchiveOptions options = pack_options(level, folder, archive, 1);
  const char* const phases[] = {"-", "scanning", "compressing", "finishing"};
  const auto start = Clock::now();
  auto last = start;
  double longest = 0;
  unsigned phase_of_longest = 0;
  std::uint64_t count = 0;
  options.progress->on_report([&](const dorvex::ArchiveProgress& cells) {
    const auto now = Clock::now();
    const double gap = std::chrono::duration<double>(now - last).count();
    if (gap > longest) {
      longest = gap;
      phase_of_longest = cells.phase.load() < 4 ? cells.phase.load() : 0;
    }
    last = now;
    ++count;
  });
  dorvex::create_archive(options);
  const double tail = seconds_since(last);
  if (tail > longest) {
    longest = tail;
    phase_of_longest = 3;
  }
  std::printf("checkpoints level %d: %llu in %.2f s, longest gap %.3f s (ending in %s)\n", level,
              static_cast<unsigned long long>(count), seconds_since(start), longest, phases[phase_of_longest]);
  return 0;
}

int extract(const std::string& archive, const std::string& destination) {
  dorvex::ArchiveOptions options;
  options.archive_path = archive;
  options.destination = destination;
  options.quiet = true;
  options.extract_overwrite = dorvex::ExtractOverwrite::overwrite;
  options.path_mode = dorvex::PathMode::full_paths;
  const auto start = Clock::now();
  dorvex::extract_archive(options);
  const double seconds = seconds_since(start);
  std::printf("extract: %.2f s\n", seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "pack" && (argc == 5 || argc == 6)) {
      return pack(std::atoi(argv[2]), argv[3], argv[4], argc == 6 ? std::strtoull(argv[5], nullptr, 10) : 0);
    }
    if (command == "extract" && argc == 4) return extract(argv[2], argv[3]);
    if (command == "checkpoints" && argc == 5) return checkpoints(std::atoi(argv[2]), argv[3], argv[4]);
  } catch (const dorvex::ArchiveError& error) {
    std::fprintf(stderr, "dvx_bench: %s\n", error.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: dvx_bench pack LEVEL FOLDER ARCHIVE [THREADS] | dvx_bench extract ARCHIVE DESTINATION | "
               "dvx_bench checkpoints LEVEL FOLDER ARCHIVE\n");
  return 2;
}
