// fs_copy of a folder of 10,000 small files (1 KiB, 10 folders) through the bridge, as the page sends it: up to
// 2048 files in flight, the calls freed by each drain of replies going out as one batch; side by side with
// `cp -r` of the same tree, run by run. Prints the core's CPU time and context switches per file, which the
// page's own F5 benchmark hides behind the page's work.
#include <sys/resource.h>

#include <fstream>

#include "bench_support.h"

namespace {

using namespace qv::bench;

constexpr std::size_t kFiles = 10'000;
constexpr std::size_t kPerFolder = 1'000;
constexpr std::size_t kInFlight = 2'048;
constexpr std::size_t kMostPerBatch = 1'024;

struct Usage {
  double cpu_seconds = 0;
  long switches = 0;
};

Usage usage_now() {
  rusage used{};
  ::getrusage(RUSAGE_SELF, &used);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return {seconds(used.ru_utime) + seconds(used.ru_stime), used.ru_nvcsw + used.ru_nivcsw};
}

std::filesystem::path file_in(const std::filesystem::path& tree, std::size_t index) {
  return tree / ("part" + std::to_string(index / kPerFolder)) / ("file-" + std::to_string(index) + ".txt");
}

// Sends the copies in batches and waits for every reply on this thread, which stands in for the main loop.
class BatchCopier {
 public:
  BatchCopier()
      : bridge_(qv::InvokeKey::generate(), qv::CoreContext{std::make_shared<qv::AppState>(), platform_, runtime_},
                [this] {
                  const std::lock_guard lock(mutex_);
                  pending_ = true;
                  woken_.notify_one();
                }) {}

  void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::size_t sent = 0;
    std::size_t done = 0;
    std::size_t free_slots = kInFlight;
    while (done < kFiles) {
      std::vector<qv::IncomingCall> calls;
      for (; sent < kFiles && free_slots > 0 && calls.size() < kMostPerBatch; ++sent, --free_slots) {
        const qv::Json args = {{"fd", "C"},
                               {"fp", components_of(file_in(from, sent))},
                               {"td", "C"},
                               {"tp", components_of(file_in(to, sent))},
                               {"op", 1},
                               {"progress", {{"__channel__", 1}}}};
        calls.push_back({++next_id_, "fs_copy", bridge_.key().text(), "application/json", qv::json_text(args), {}, nullptr});
      }
      if (!calls.empty()) bridge_.receive_batch(std::move(calls));
      for (auto& item : bridge_.take_outgoing()) {
        if (!item.reply) continue;
        if (!item.reply->ok()) throw std::runtime_error(item.reply->error_message());
        ++done;
        ++free_slots;
      }
      std::unique_lock lock(mutex_);
      woken_.wait_for(lock, std::chrono::milliseconds(50), [&] { return pending_; });
      pending_ = false;
    }
  }

 private:
  qv::LinuxPlatform platform_;
  qv::TaskRuntime runtime_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool pending_ = false;
  qv::Bridge bridge_;
  std::uint64_t next_id_ = 0;
};

}  // namespace

int main() {
  ScratchDir scratch;
  const std::filesystem::path tree = scratch.path() / "tree";
  const std::filesystem::path target = scratch.path() / "target";
  for (std::size_t i = 0; i < kFiles; ++i) {
    if (i % kPerFolder == 0) std::filesystem::create_directories(file_in(tree, i).parent_path());
    std::ofstream(file_in(tree, i), std::ios::binary) << std::string(1024, static_cast<char>('a' + i % 26));
  }

  BatchCopier copier;
  constexpr int kRuns = 3;
  double ours = 1e300;
  double theirs = 1e300;
  Usage least{1e300, 0};
  for (int i = 0; i < kRuns; ++i) {
    std::filesystem::remove_all(target);
    ::sync();
    const Usage before = usage_now();
    ours = std::min(ours, seconds_of([&] { copier.copy_tree(tree, target); }));
    const Usage after = usage_now();
    if (after.cpu_seconds - before.cpu_seconds < least.cpu_seconds) {
      least = {after.cpu_seconds - before.cpu_seconds, after.switches - before.switches};
    }
    std::filesystem::remove_all(target);
    ::sync();
    theirs = std::min(theirs, seconds_of([&] { run_peer({"cp", "-r", tree.string(), target.string()}); }));
  }
  std::filesystem::remove_all(target);

  std::printf("fs_copy of %zu files of 1 KiB in batches (%zu in flight), best of %d: core CPU %.0f us per file, "
              "%.2f context switches per file\n",
              kFiles, kInFlight, kRuns, least.cpu_seconds * 1e6 / kFiles, static_cast<double>(least.switches) / kFiles);
  print_ratio("fs_copy of the tree", ours, "cp -r", theirs, 3.0);
  return 0;
}
