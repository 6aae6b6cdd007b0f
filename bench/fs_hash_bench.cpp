// fs_hash of a 1 GiB file (in the page cache) against sha256sum and sha1sum run one after the other.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "bench_support.h"

namespace {

// A file of pseudo-random bytes in a fresh temporary folder, removed at the end.
class BigFile {
 public:
  explicit BigFile(std::size_t bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    path_ = folder_ + "/big.bin";
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The fixed seed makes every run write the same bytes, so each timing hashes the same content.
    std::mt19937_64 random(42);
    // A piece holds 8 MiB as 1,048,576 words, and only whole pieces are written, so the file
    // length is `bytes` rounded up to a multiple of 8 MiB; 1 GiB is exactly 128 pieces.
    std::vector<std::uint64_t> piece((8 << 20) / sizeof(std::uint64_t));
    for (std::size_t written = 0; written < bytes; written += piece.size() * sizeof(std::uint64_t)) {
      for (auto& word : piece) word = random();
      if (::write(fd, piece.data(), piece.size() * sizeof(std::uint64_t)) < 0) throw std::runtime_error("write failed");
    }
    ::close(fd);
  }
  // Removing the whole temporary folder takes the file with it.
  ~BigFile() { std::filesystem::remove_all(folder_); }
  BigFile(const BigFile&) = delete;
  BigFile& operator=(const BigFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

}  // namespace

int main() {
  using namespace qv::bench;
  // The file is declared before the runner, so it outlives every call and is deleted only after
  // the runner is destroyed.
  const BigFile file(std::size_t{1} << 30);
  BridgeRunner runner;
  qv::Json args = location_of(file.path());
  args["op"] = 1;
  std::string answer;
  const auto ours = [&] {
    const qv::Reply reply = runner.call("fs_hash", args);
    if (!reply.ok()) throw std::runtime_error(qv::json_text(reply.failure().json()));
    answer = reply.body_text();
  };
  // Both tools run inside one timed call, so the peer figure is the sum of the two passes over the
  // file.
  const auto peers = [&] {
    run_shell_peer("sha256sum '" + file.path() + "' > /dev/null");
    run_shell_peer("sha1sum '" + file.path() + "' > /dev/null");
  };
  ours();  // brings the file into the page cache
  const double ours_best = best_of(3, ours);
  const double peers_best = best_of(3, peers);
  std::printf("fs_hash 1 GiB: %s\n", answer.c_str());
  print_ratio("fs_hash (SHA-256 + SHA-1, one pass)", ours_best, "sha256sum then sha1sum", peers_best, 0.8);
  return 0;
}
