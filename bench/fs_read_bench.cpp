// fs_read of a 256 MiB file against cat into /dev/null, all from the page cache, side by side in one run:
// - through the bridge, as the window's main thread takes the reply (a stream of pieces, each dropped once taken);
// - through quorvastile-serve over HTTP, with curl in the page's place (its session cookie and invoke key);
// and the memory each side took at its peak over all its reads, beyond what it held before: at most one copy of
// the file.
// Usage: fs_read_bench [path of quorvastile-serve] (default: the one of this build).
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "bench_support.h"

namespace {

namespace fs = std::filesystem;

// A field of /proc/<pid>/status in MiB, such as "VmRSS" or "VmHWM" (the peak since the last reset).
double status_mib(const std::string& process, const std::string& field) {
  std::ifstream status("/proc/" + process + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1)) / 1024;
  }
  throw std::runtime_error("no " + field + " in /proc/" + process + "/status");
}

void reset_peak(const std::string& process) {
  std::ofstream clear("/proc/" + process + "/clear_refs");
  clear << "5";
}

// A process's memory before its first read; its peak since then, less that, is what the reads took.
struct MemoryBaseline {
  explicit MemoryBaseline(std::string id) : process(std::move(id)), before(status_mib(process, "VmRSS")) {
    reset_peak(process);
  }
  double added_peak() const { return status_mib(process, "VmHWM") - before; }
  std::string process;
  double before;
};

// Reads a streamed reply to its end, dropping each piece once taken; the bytes it carried.
std::size_t drain(const qv::Reply& reply) {
  if (!reply.ok()) throw std::runtime_error("fs_read failed: " + qv::json_text(reply.failure().json()));
  if (reply.is_bytes()) return reply.data().size();
  std::size_t bytes = 0;
  for (;;) {
    auto item = reply.stream()->wait(std::chrono::seconds(10));
    using Kind = qv::StreamReader::Item::Kind;
    if (item.kind == Kind::piece) bytes += item.piece->bytes().size();
    if (item.kind == Kind::finished) return bytes;
    if (item.kind != Kind::piece) {
      throw std::runtime_error("the stream ended badly: " +
                               qv::json_text(item.error.value_or(qv::Failure::fault("")).json()));
    }
  }
}

// quorvastile-serve on a free port, with the session cookie and invoke key that its launch address hands out.
class ServedCore {
 public:
  ServedCore(const std::string& program, const fs::path& scratch) : cookies_(scratch / "cookies") {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
    std::string printed;
    char c = 0;
    while (!printed.ends_with('\n') && ::read(out[0], &c, 1) == 1) printed.push_back(c);
    ::close(out[0]);
    std::smatch found;
    if (!std::regex_search(printed, found, std::regex(R"((http://127\.0\.0\.1:\d+/)\?token=[0-9a-f]+)"))) {
      throw std::runtime_error(program + " printed no address");
    }
    base_ = found[1];
    const fs::path page = scratch / "launch.html";
    qv::bench::run_peer({"curl", "-s", "-c", cookies_.string(), found[0]}, page.string());
    std::stringstream text;
    text << std::ifstream(page).rdbuf();
    std::smatch key;
    const std::string document = text.str();
    if (!std::regex_search(document, key, std::regex(R"re("qv-invoke-key","([0-9a-f]+)")re"))) {
      throw std::runtime_error("no invoke key in the launch answer");
    }
    key_ = key[1];
  }
  ~ServedCore() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  ServedCore(const ServedCore&) = delete;
  ServedCore& operator=(const ServedCore&) = delete;

  std::string pid() const { return std::to_string(pid_); }
  // The command's reply stream into `output`, as the page would receive it.
  void call(const std::string& name, const qv::Json& args, const std::string& output) const {
    qv::bench::run_peer({"curl", "-s", "-f", "-b", cookies_.string(), "-H", "Content-Type: application/json", "-H",
                         "x-qv-key: " + key_, "--data-binary", qv::json_text(args), base_ + "__qv/ipc/" + name},
                        output);
  }

 private:
  pid_t pid_ = 0;
  fs::path cookies_;
  std::string base_;
  std::string key_;
};

std::string sibling_server() {
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src/shell/quorvastile-serve").string();
}

}  // namespace

int run(int argc, char** argv) {
  using namespace qv::bench;
  constexpr std::size_t kSize = 256u << 20;
  constexpr double kFileMib = kSize >> 20;
  ScratchDir scratch;
  const fs::path file = scratch.path() / "big";
  {
    std::vector<char> chunk(1 << 20);
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131 + i / 997);
    std::ofstream out(file, std::ios::binary);
    for (std::size_t written = 0; written < kSize; written += chunk.size()) {
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
  }
  const qv::Json args = {{"drive", "C"}, {"path", components_of(file)}};

  BridgeRunner runner;
  const MemoryBaseline own("self");
  const auto direct = [&] {
    if (drain(runner.call("fs_read", args)) != kSize) throw std::runtime_error("fs_read answered a short file");
  };
  const ServedCore served(argc > 1 ? argv[1] : sibling_server(), scratch.path());
  const MemoryBaseline server(served.pid());
  const fs::path received = scratch.path() / "received";
  served.call("fs_read", args, received.string());
  if (fs::file_size(received) < kSize) throw std::runtime_error("the server answered a short file");
  const auto over_http = [&] { served.call("fs_read", args, "/dev/null"); };

  const double ours = best_of(10, direct);
  const double http = best_of(10, over_http);
  const double theirs = best_of(10, [&] { run_peer({"cat", file.string()}); });
  const double direct_peak = own.added_peak();
  const double http_peak = server.added_peak();

  std::printf("fs_read through the bridge: %zu bytes, %.0f MiB/s\n", kSize, kSize / ours / (1 << 20));
  print_ratio("fs_read through the bridge", ours, "cat > /dev/null", theirs, 1.3);
  std::printf("fs_read through quorvastile-serve and curl: %.3f s, %.0f MiB/s, %.2fx cat\n", http,
              kSize / http / (1 << 20), http / theirs);
  for (const auto& [where, peak] : {std::pair{"the bridge", direct_peak}, std::pair{"quorvastile-serve", http_peak}}) {
    std::printf("peak memory added in %s: %.0f MiB for a %.0f MiB file (%.2f copies; goal at most 1) %s\n", where,
                peak, kFileMib, peak / kFileMib, peak <= kFileMib * 1.05 ? "met" : "NOT MET");
  }
  return 0;
}

int main(int argc, char** argv) {
  // Caught here, so that the server started is ended on the way out.
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "fs_read_bench: %s\n", error.what());
    return 1;
  }
}
