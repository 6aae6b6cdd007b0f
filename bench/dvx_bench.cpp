// Packs one folder into a .dvx archive at a given level and extracts it again, timing both; the figures the
// comparison script (compare_dvx.sh) sets beside those of zstd, xz and 7-Zip on the same corpus.
//   dvx_bench pack LEVEL FOLDER ARCHIVE [THREADS]   prints: pack level L: IN bytes -> OUT bytes, S s, MB/s
//                                                   (THREADS: zstd workers of levels 1-4, default one per processor)
//   dvx_bench extract ARCHIVE DESTINATION   prints: extract: OUT bytes, S s, MB/s
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/archive_options.h"
#include "archive/archive_progress.h"
#include "archive/archive_writer.h"
#include "archive/extract_archive.h"
#include "archive/level_table.h"
#include "util/archive_error.h"

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t file_size(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

int pack(int level, const std::string& folder, const std::string& archive, std::uint64_t threads) {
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
  const auto start = Clock::now();
  dorvex::create_archive(options);
  const double seconds = seconds_since(start);
  const std::uint64_t bytes_in = dorvex::archive_progress().total.load();
  std::printf("pack level %d: %llu bytes -> %llu bytes, %.2f s, %.1f MB/s\n", level,
              static_cast<unsigned long long>(bytes_in), static_cast<unsigned long long>(file_size(archive)), seconds,
              static_cast<double>(bytes_in) / 1e6 / seconds);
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
  } catch (const dorvex::ArchiveError& error) {
    std::fprintf(stderr, "dvx_bench: %s\n", error.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: dvx_bench pack LEVEL FOLDER ARCHIVE [THREADS] | dvx_bench extract ARCHIVE DESTINATION\n");
  return 2;
}
