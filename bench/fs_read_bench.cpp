// fs_read of a 256 MiB file through the bridge, against cat into /dev/null; both from the page cache. Also the
// memory the read takes at its peak, with its reply handed to the transports' reply path: at most one copy of
// the file.
#include <glib.h>
#include <sys/mman.h>

#include <fstream>

#include "bench_support.h"
#include "shell/reply_bytes.h"

namespace {

// A field of /proc/self/status in MiB, such as "VmRSS" or "VmHWM" (the peak since the last reset).
double status_mib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1)) / 1024;
  }
  throw std::runtime_error("no " + field + " in /proc/self/status");
}

void reset_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

}  // namespace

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

  const double before = status_mib("VmRSS");
  reset_peak();
  {
    GBytes* reply = qv::take_reply_body(runner.call("fs_read", args));
    if (g_bytes_get_size(reply) != kSize) throw std::runtime_error("fs_read failed");
    g_bytes_unref(reply);
  }
  const double peak = status_mib("VmHWM") - before;
  // The floor of any reply held in fresh memory: a zeroed buffer of the file's size, huge pages allowed.
  const double buffer_alone = best_of(10, [&] {
    qv::Bytes buffer;
    buffer.reserve(kSize);
    const std::uintptr_t page = 2u << 20;
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(buffer.data()) + page - 1) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(first), kSize - page, MADV_HUGEPAGE);
    buffer.resize(kSize);
  });
  std::printf("fs_read: %zu bytes, %.0f MiB/s\n", kSize, kSize / ours / (1 << 20));
  print_ratio("fs_read", ours, "cat > /dev/null", theirs, 1.3);
  std::printf("fs_read peak memory with its reply: %.0f MiB for a %zu MiB file (%.2f copies; goal at most 1) %s\n",
              peak, kSize >> 20, peak / (kSize >> 20), peak <= (kSize >> 20) * 1.05 ? "met" : "NOT MET");
  std::printf("a fresh zeroed %zu MiB buffer alone: %.3f s (%.2fx cat)\n", kSize >> 20, buffer_alone,
              buffer_alone / theirs);
  return 0;
}
