// Packs one folder into a .dvx archive at a given level and extracts it again, timing both; the figures the
// comparison script (compare_dvx.sh) sets beside those of zstd, xz and 7-Zip on the same corpus.
//   dvx_bench pack LEVEL FOLDER ARCHIVE [THREADS]   prints: pack level L: IN bytes -> OUT bytes, S s, MB/s
//                                                   (THREADS: zstd workers of levels 1-4, default one per processor)
//   dvx_bench extract ARCHIVE DESTINATION   prints: extract: OUT bytes, S s, MB/s
//   dvx_bench checkpoints LEVEL|all FOLDER ARCHIVE [THREADS]   packs as dvx_create does (zstd workers as for
//       pack) and prints per level the longest time between two checkpoints, which is how long a cancel or pause
//       may wait (goal: under 0.5 s), how soon pauses and cancels at several moments were answered, the processor
//       time of the process while paused (goal: none), and the pack's time beside its peer's
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "dorvex/archive_error.h"
#include "dorvex/archive_options.h"
#include "dorvex/archive_progress.h"
#include "dorvex/create_archive.h"
#include "dorvex/extract_archive.h"
#include "archive_steering.h"
#include "bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t file_size(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

using qv::bench::seconds_since;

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

// The longest time the job's thread goes between two checkpoints over a whole pack.
struct Gaps {
  double seconds = 0;
  double longest = 0;
  const char* phase = "-";
  std::uint64_t count = 0;
};

Gaps checkpoint_gaps(dorvex::ArchiveOptions options) {
  static const char* const kPhases[] = {"-", "scanning", "compressing", "finishing", "-"};
  Gaps gaps;
  const auto start = Clock::now();
  auto last = start;
  options.progress->on_report([&](const dorvex::ArchiveProgress& cells) {
    const auto now = Clock::now();
    const double gap = std::chrono::duration<double>(now - last).count();
    if (gap > gaps.longest) {
      gaps.longest = gap;
      gaps.phase = kPhases[std::min<unsigned>(cells.phase.load(), 4)];
    }
    last = now;
    ++gaps.count;
  });
  dorvex::create_archive(options);
  if (seconds_since(last) > gaps.longest) {
    gaps.longest = seconds_since(last);
    gaps.phase = "finishing";
  }
  gaps.seconds = seconds_since(start);
  return gaps;
}

double process_cpu_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Pauses at a fifth, two, three and four fifths of the pack's working time, each held half a second: the
// longest a pause took to be answered (the job holding), and the most processor time of the whole process while
// one was held.
struct Pauses {
  double longest_answer = 0;
  double most_cpu_held = 0;
};

Pauses pause_four_times(dorvex::ArchiveOptions options, double pack_seconds) {
  using std::chrono::duration;
  constexpr auto kHeld = std::chrono::milliseconds(500);
  Pauses pauses;
  dorvex::JobControl& control = options.progress->control();
  std::atomic<bool> ended{false};
  std::thread steer([&] {
    auto working_from = Clock::now();
    double worked = 0;
    for (int fifth = 1; fifth <= 4 && !ended; ++fifth) {
      std::this_thread::sleep_until(working_from + duration<double>(fifth * pack_seconds / 5 - worked));
      if (ended) break;
      worked += seconds_since(working_from);
      const auto asked = Clock::now();
      control.set_paused(true);
      while (!control.holding() && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!ended) {
        pauses.longest_answer = std::max(pauses.longest_answer, seconds_since(asked));
        const double cpu = process_cpu_seconds();
        std::this_thread::sleep_for(kHeld);
        pauses.most_cpu_held = std::max(pauses.most_cpu_held, process_cpu_seconds() - cpu);
      }
      control.set_paused(false);
      working_from = Clock::now();
    }
  });
  dorvex::create_archive(options);
  ended = true;
  steer.join();
  return pauses;
}

// The peer: zstd of the folder's tar at the level's zstd settings (levels 1-4), or xz -9e (level 5).
std::string peer_line(int level, const dorvex::LevelSettings& settings, std::uint64_t threads,
                      const std::string& folder, const std::string& archive) {
  const std::filesystem::path path(folder);
  const std::string tar = "tar -cf - -C '" + path.parent_path().string() + "' '" + path.filename().string() + "'";
  if (level == 0) return tar + " | cat";  // tar reads nothing when it writes to /dev/null itself
  if (settings.method == dorvex::BodyMethod::engine_blocks) return tar + " | xz -9e -T1 > '" + archive + ".peer'";
  return tar + " | zstd -q -" + std::to_string(settings.level) + (settings.level >= 15 ? " --long=27" : "") +
         " -T" + std::to_string(threads) + " > '" + archive + ".peer'";
}

// The core's configuration at each level: one zstd worker per processor (or THREADS) with the level's settings.
int checkpoints(const std::string& levels, const std::string& folder, const std::string& archive,
                std::uint64_t threads) {
  const std::uint64_t workers = threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
  std::printf("%-6s %8s %8s %10s %-12s %9s %9s %9s %9s %7s\n", "level", "pack s", "gaps", "longest s", "(phase)",
              "pause s", "cpu held", "cancel s", "peer s", "ratio");
  const int first = levels == "all" ? 0 : std::atoi(levels.c_str());
  const int last = levels == "all" ? 5 : first;
  const auto pack_job = [](dorvex::ArchiveOptions& options) { dorvex::create_archive(options); };
  for (int level = first; level <= last; ++level) {
    const Gaps gaps = checkpoint_gaps(pack_options(level, folder, archive, threads));
    const Pauses pauses = pause_four_times(pack_options(level, folder, archive, threads), gaps.seconds);
    double cancel = -1;
    for (const double quarter : {0.25, 0.5, 0.75}) {
      cancel = std::max(cancel, qv::bench::cancel_answer(pack_options(level, folder, archive, threads), pack_job,
                                                         quarter * gaps.seconds));
    }
    const std::string peer = peer_line(level, dorvex::level_settings(static_cast<std::uint8_t>(level)), workers,
                                       folder, archive);
    const double peer_seconds = qv::bench::seconds_of([&] { qv::bench::run_shell_peer(peer + " > /dev/null"); });
    std::filesystem::remove(archive + ".peer");
    std::printf("%-6d %8.2f %8llu %10.3f %-12s %9.3f %9.3f %9.3f %9.2f %7.2f\n", level, gaps.seconds,
                static_cast<unsigned long long>(gaps.count), gaps.longest, gaps.phase, pauses.longest_answer,
                pauses.most_cpu_held, cancel, peer_seconds, gaps.seconds / peer_seconds);
    std::fflush(stdout);
  }
  std::printf("%llu zstd workers. longest: between two checkpoints of a whole pack; pause: the slowest answer "
              "of four pauses, cpu held: the most processor time of the process in one of them (0.5 s each); cancel: "
              "the slowest answer of cancels a quarter, half and three quarters into the pack (-1: the pack ended "
              "first); peer: tar (level 0, into a pipe), tar | zstd at the level's settings (1-4), tar | xz -9e -T1 (5); ratio: "
              "pack time / peer time\n",
              static_cast<unsigned long long>(workers));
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
    if (command == "checkpoints" && (argc == 5 || argc == 6)) {
      return checkpoints(argv[2], argv[3], argv[4], argc == 6 ? std::strtoull(argv[5], nullptr, 10) : 0);
    }
  } catch (const dorvex::ArchiveError& error) {
    std::fprintf(stderr, "dvx_bench: %s\n", error.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: dvx_bench pack LEVEL FOLDER ARCHIVE [THREADS] | dvx_bench extract ARCHIVE DESTINATION | "
               "dvx_bench checkpoints LEVEL|all FOLDER ARCHIVE [THREADS]\n");
  return 2;
}
