// fs_read of a 256 MiB file through the bridge, against cat into /dev/null; both from the page cache.
#include <fstream>

#include "bench_support.h"

int main() {
  using namespace qv::bench;
  constexpr std::size_t kSize = 256u << 20;
  ScratchDir scratch;
  const std::filesystem::path file = scratch.path() / "big";
  {
    std::vector<char> chunk(1 << 20);
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131 + i / 997);
    std::ofstream out(file, std::ios::binary);
    for (std::size_t written = 0; written < kSize; written += chunk.size()) {
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
  }

  BridgeRunner runner;
  const qv::Json args = {{"drive", "C"}, {"path", components_of(file)}};
  const double ours = best_of(10, [&] {
    const qv::Reply reply = runner.call("fs_read", args);
    if (!reply.ok() || reply.data().size() != kSize) throw std::runtime_error("fs_read failed");
  });
  const double theirs = best_of(10, [&] { run_peer({"cat", file.string()}); });
  std::printf("fs_read: %zu bytes, %.0f MiB/s\n", kSize, kSize / ours / (1 << 20));
  print_ratio("fs_read", ours, "cat > /dev/null", theirs, 1.5);
  return 0;
}
