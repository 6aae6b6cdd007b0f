// The key derivation of an encrypted archive (Argon2id, 64 MiB over three passes), which cannot be stopped
// half-way: how soon a pack answers cancels and a pause during it, the processor time of the process and its
// children while that pause holds, and, beside them, how soon an extraction (with shared keys, as the core runs
// it) answers cancels during its own derivation; the derivation's time beside the argon2 CLI's at the same costs.
//   dvx_key_bench FOLDER   (a scratch folder: the bench writes a small file and its archives there)
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "archive_steering.h"
#include "bench_support.h"
#include "dorvex/archive_error.h"
#include "dorvex/archive_options.h"
#include "dorvex/create_archive.h"
#include "dorvex/extract_archive.h"
#include "dorvex/read_archive.h"
#include "dorvex/shared_keys.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kPassword = "correct horse battery";
constexpr double kHeldSeconds = 1.0;

using qv::bench::cancel_answer;
using qv::bench::seconds_since;

// Processor time of this process and of its children that still run (a derivation's own process).
double cpu_with_children() {
  timespec own{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
  double seconds = static_cast<double>(own.tv_sec) + static_cast<double>(own.tv_nsec) / 1e9;
  const std::string parent = std::to_string(::getpid());
  const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // the fields after the command's name, which may hold blanks: state, ppid, ... utime (14th), stime (15th)
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string state, ppid, skip;
    fields >> state >> ppid;
    if (ppid != parent) continue;
    for (int field = 5; field < 14; ++field) fields >> skip;
    double utime = 0, stime = 0;
    fields >> utime >> stime;
    seconds += (utime + stime) / tick;
  }
  return seconds;
}

dorvex::ArchiveOptions pack_options(const fs::path& source, const fs::path& archive) {
  dorvex::ArchiveOptions options;
  options.archive_path = archive;
  options.names = {source};
  options.password = dorvex::PasswordOption::given(kPassword);
  options.quiet = true;
  options.name_mode = dorvex::NameMode::last_component;
  options.archive_overwrite = dorvex::ArchiveOverwrite::replace;
  return options;
}

dorvex::ArchiveOptions extract_options(const fs::path& archive, const fs::path& destination,
                                       const std::shared_ptr<dorvex::SharedKeys>& keys) {
  dorvex::ArchiveOptions options = dorvex::reader_options(archive.string(), kPassword);
  options.destination = destination;
  options.extract_overwrite = dorvex::ExtractOverwrite::overwrite;
  options.keys = keys;
  return options;
}

struct Pause {
  double answer = -1;  // -1: the job ended before it held
  double cpu_held = 0;
};

// Pauses the job at `at_seconds` and holds it for kHeldSeconds, then lets it end.
Pause pause_once(dorvex::ArchiveOptions options, const std::function<void(dorvex::ArchiveOptions&)>& job,
                 double at_seconds) {
  Pause pause;
  dorvex::JobControl& control = options.progress->control();
  std::atomic<bool> ended{false};
  std::thread steer([&] {
    std::this_thread::sleep_for(std::chrono::duration<double>(at_seconds));
    const auto asked = Clock::now();
    control.set_paused(true);
    while (!control.holding() && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!ended) {
      pause.answer = seconds_since(asked);
      const double cpu = cpu_with_children();
      std::this_thread::sleep_for(std::chrono::duration<double>(kHeldSeconds));
      pause.cpu_held = cpu_with_children() - cpu;
    }
    control.set_paused(false);
  });
  job(options);
  ended = true;
  steer.join();
  return pause;
}

void print_row(const char* job, const char* when, double answer, const char* extra = "") {
  if (answer < 0) {
    std::printf("%-10s %-28s %12s %s\n", job, when, "ended first", extra);
  } else {
    std::printf("%-10s %-28s %10.3f s %s\n", job, when, answer, extra);
  }
}

int run(const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path source = folder / "small.txt";
  std::ofstream(source) << "a small file: the pack's time is its key derivation\n";
  const fs::path archive = folder / "small.dvx";
  const fs::path destination = folder / "out";
  const auto pack = [](dorvex::ArchiveOptions& options) { dorvex::create_archive(options); };
  const auto keys = dorvex::SharedKeys::make();
  const auto extract = [](dorvex::ArchiveOptions& options) { dorvex::extract_archive(options); };

  const double derivation = qv::bench::best_of(2, [&] { dorvex::create_archive(pack_options(source, archive)); });
  const double opening = qv::bench::best_of(2, [&] {
    dorvex::extract_archive(extract_options(archive, destination, keys));
  });
  const double peer = qv::bench::best_of(2, [] {
    qv::bench::run_shell_peer("printf %s '" + std::string(kPassword) +
                              "' | argon2 saltsaltsaltsalt -id -t 3 -m 16 -p 4 -l 32 -r > /dev/null");
  });

  std::printf("%-10s %-28s %12s\n", "job", "steered", "answer");
  for (const double share : {0.1, 0.5, 0.9}) {
    char when[64];
    std::snprintf(when, sizeof when, "cancel at %.0f%% of its key", share * 100);
    print_row("pack", when, cancel_answer(pack_options(source, archive), pack, share * derivation));
  }
  const Pause held = pause_once(pack_options(source, archive), pack, 0.5 * derivation);
  char cpu[64];
  std::snprintf(cpu, sizeof cpu, "(cpu held %.3f s in %.1f s)", held.cpu_held, kHeldSeconds);
  print_row("pack", "pause at 50% of its key", held.answer, cpu);
  for (const double share : {0.1, 0.5, 0.9}) {
    char when[64];
    std::snprintf(when, sizeof when, "cancel at %.0f%% of its key", share * 100);
    print_row("extract", when, cancel_answer(extract_options(archive, destination, keys), extract, share * opening));
  }
  std::printf("pack of one small file (its key derivation, one thread): %.3f s; extraction of it: %.3f s; argon2 CLI "
              "at the same costs (four lanes on four threads): %.3f s; ratio pack / argon2 %.2fx\n",
              derivation, opening, peer, derivation / peer);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dvx_key_bench FOLDER\n");
    return 2;
  }
  try {
    return run(argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dvx_key_bench: %s\n", error.what());
    return 1;
  }
}
