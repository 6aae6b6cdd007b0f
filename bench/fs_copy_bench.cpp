// fs_copy of a 1 GiB file through the bridge, against cp. fs_copy flushes the finished copy to the disk
// before it renames it into place, so cp followed by sync of the copy is shown as well.
#include <unistd.h>

#include <fstream>

#include "bench_support.h"

namespace {

using namespace qv::bench;

// The fastest of `runs`, each started with the disk quiet and the target gone.
double timed_copies(int runs, const std::filesystem::path& target, const std::function<void()>& copy) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    std::filesystem::remove(target);
    ::sync();
    best = std::min(best, seconds_of(copy));
  }
  std::filesystem::remove(target);
  return best;
}

}  // namespace

int main() {
  constexpr std::size_t kSize = 1u << 30;
  ScratchDir scratch;
  const std::filesystem::path source = scratch.path() / "source";
  const std::filesystem::path target = scratch.path() / "target";
  {
    std::vector<char> chunk(1 << 20);
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131 + i / 997);
    std::ofstream out(source, std::ios::binary);
    for (std::size_t written = 0; written < kSize; written += chunk.size()) {
      chunk[0] = static_cast<char>(written >> 20);  // no two pieces alike
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
  }

  BridgeRunner runner;
  const qv::Json args = {{"fd", "C"}, {"fp", components_of(source)}, {"td", "C"},
                         {"tp", components_of(target)}, {"op", 1}, {"progress", {{"__channel__", 1}}}};
  constexpr int kRuns = 3;
  const double ours = timed_copies(kRuns, target, [&] {
    const qv::Reply reply = runner.call("fs_copy", args);
    if (!reply.ok()) throw std::runtime_error(reply.error_message());
  });
  const double cp = timed_copies(kRuns, target, [&] { run_peer({"cp", source.string(), target.string()}); });
  const double cp_sync = timed_copies(kRuns, target, [&] {
    run_peer({"cp", source.string(), target.string()});
    run_peer({"sync", target.string()});
  });
  std::printf("fs_copy: %zu bytes, %zu progress messages in %d runs, %.0f MiB/s\n", kSize, runner.messages(), kRuns,
              kSize / ours / (1 << 20));
  print_ratio("fs_copy", ours, "cp", cp, 1.1);
  print_ratio("fs_copy", ours, "cp + sync of the copy", cp_sync, 1.1);
  return 0;
}
