// fs_copy of a 1 GiB file through the bridge, side by side with cp, run by run. A copy to a new name is not
// flushed, like cp's. A copy over an existing file is written beside it, flushed and renamed over it, so it is
// set beside the same safe steps done by hand: cp to a part file, sync of that file, mv over the target.
#include <unistd.h>

#include <fstream>

#include "bench_support.h"

namespace {

using namespace qv::bench;

struct Pair {
  double ours = 1e300;
  double theirs = 1e300;
};

// The fastest of `runs` of each, taken in turns; before each, `prepare` sets the target up and the disk is
// left quiet.
Pair timed_in_turns(int runs, const std::function<void()>& prepare, const std::function<void()>& ours,
                    const std::function<void()>& theirs) {
  Pair best;
  for (int i = 0; i < runs; ++i) {
    prepare();
    ::sync();
    best.ours = std::min(best.ours, seconds_of(ours));
    prepare();
    ::sync();
    best.theirs = std::min(best.theirs, seconds_of(theirs));
  }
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
  const auto fs_copy = [&] {
    const qv::Reply reply = runner.call("fs_copy", args);
    if (!reply.ok()) throw std::runtime_error(qv::json_text(reply.failure().json()));
  };
  const auto cp = [&] { run_peer({"cp", source.string(), target.string()}); };
  constexpr int kRuns = 5;

  const Pair new_name = timed_in_turns(kRuns, [&] { std::filesystem::remove(target); }, fs_copy, cp);
  const std::filesystem::path part = scratch.path() / "target.part";
  const Pair existing = timed_in_turns(kRuns, cp, fs_copy, [&] {
    run_peer({"cp", source.string(), part.string()});
    run_peer({"sync", part.string()});
    run_peer({"mv", part.string(), target.string()});
  });
  std::filesystem::remove(target);

  std::printf("fs_copy: %zu bytes in %d runs each, %zu progress messages, %.0f MiB/s to a new name\n", kSize, kRuns,
              runner.messages(), kSize / new_name.ours / (1 << 20));
  print_ratio("fs_copy to a new name", new_name.ours, "cp", new_name.theirs, 1.1);
  print_ratio("fs_copy over an existing file", existing.ours, "cp to a part file + sync of it + mv over", existing.theirs,
              1.1);
  return 0;
}
