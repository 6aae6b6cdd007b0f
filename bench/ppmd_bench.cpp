// Size and speed of the PPMd variant I engine against 7-Zip's PPMd zip method (7zz, same order, memory and
// restart method; goal: the same size, at most 1.2x the time) and against xz -9 (size only), all on one
// text corpus gathered from /usr/share/doc and /usr/share/common-licenses, side by side in one run.
// Usage: ppmd_bench [corpus size in MiB, default 24] [rounds, default 3]
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ppmd/ppmd_decoder.h"
#include "engine/ppmd/ppmd_encoder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Gathers every byte the encoder emits into memory, so the coded size is the vector's size.
class CollectOutput : public dorvex::PpmdOutput {
 public:
  void write_byte(std::uint8_t byte) override { bytes.push_back(byte); }
  Bytes bytes;
};

// Feeds a byte buffer to the decoder and throws when it asks past the end. Only a reference is
// held, so the buffer must outlive the decoder.
class BufferInput : public dorvex::PpmdInput {
 public:
  explicit BufferInput(const Bytes& bytes) : bytes_(bytes) {}
  std::uint8_t read_byte() override {
    if (position_ == bytes_.size()) throw std::runtime_error("input ended");
    return bytes_[position_++];
  }

 private:
  const Bytes& bytes_;
  std::size_t position_ = 0;
};

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Text means no zero byte among the first 4096 bytes; an empty file is never counted as text.
bool looks_like_text(const Bytes& bytes) {
  const std::size_t probe = std::min<std::size_t>(bytes.size(), 4096);
  return probe != 0 && std::find(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(probe), 0) ==
                           bytes.begin() + static_cast<std::ptrdiff_t>(probe);
}

// Collects regular non-symlink files outside .gz from both trees, sorts them so the corpus is the
// same from run to run, and appends the text files until the limit is reached.
Bytes gather_corpus(std::size_t limit) {
  std::vector<fs::path> files;
  for (const char* root : {"/usr/share/common-licenses", "/usr/share/doc"}) {
    std::error_code error;
    // Errors go to error_code instead of throwing; an error leaves the iterator at end, which ends
    // that tree.
    for (fs::recursive_directory_iterator it(root, error), end; it != end; it.increment(error)) {
      if (it->is_regular_file(error) && !it->is_symlink(error) && it->path().extension() != ".gz") {
        files.push_back(it->path());
      }
    }
  }
  std::sort(files.begin(), files.end());
  Bytes corpus;
  for (const fs::path& file : files) {
    // The last file read can push the corpus past the limit; the resize below cuts it back.
    if (corpus.size() >= limit) break;
    const Bytes bytes = read_file(file);
    if (looks_like_text(bytes)) corpus.insert(corpus.end(), bytes.begin(), bytes.end());
  }
  corpus.resize(std::min(corpus.size(), limit));
  return corpus;
}

// Times a command through the shell, so the figure includes starting the shell and the tool.
double run(const std::string& command) {
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  return seconds_since(start);
}

// Counts the bytes a command writes to stdout without keeping them; a nonzero pclose status
// throws.
std::size_t output_size(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run: " + command);
  std::size_t total = 0;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof(buffer), pipe)) != 0;) total += got;
  if (::pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
  return total;
}

// The PPMd stream of the zip's first member, after its two-byte parameter header.
Bytes first_member_stream(const Bytes& zip) {
  // Little-endian 16-bit field of the zip's local file header; at() throws out_of_range when the
  // file is too short.
  auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(zip.at(at) | (zip.at(at + 1) << 8)); };
  // The compressed size is a 32-bit field at offset 18, read as two halves; the data starts after
  // the 30-byte fixed header, the name (length at 26) and the extra field (length at 28).
  const std::size_t packed = u16(18) | (u16(20) << 16);
  const std::size_t data = 30 + u16(26) + u16(28);
  // The method field at offset 8 must be 98, and the member must fit inside the file.
  if (u16(8) != 98 || data + packed > zip.size()) throw std::runtime_error("7zz did not write a PPMd member");
  return Bytes(zip.begin() + static_cast<std::ptrdiff_t>(data + 2),
               zip.begin() + static_cast<std::ptrdiff_t>(data + packed));
}

struct Figures {
  Bytes stream;
  // Times start huge so the first round's min always replaces them.
  double encode = 1e9;
  double decode = 1e9;
};

// Encode time covers constructing the encoder and finish(); decode time covers start() and
// decode().
Figures ours(const Bytes& corpus, const dorvex::PpmdParams& params) {
  Figures figures;
  auto start = Clock::now();
  CollectOutput packed;
  dorvex::PpmdEncoder encoder(params, packed);
  encoder.encode(corpus);
  encoder.finish();
  figures.encode = seconds_since(start);

  start = Clock::now();
  BufferInput input(packed.bytes);
  dorvex::PpmdDecoder decoder(params, input);
  decoder.start();
  // The buffer has room for one byte more than the corpus, and decode's returned count trims it
  // before the comparison.
  Bytes plain(corpus.size() + 1);
  const std::size_t decoded = decoder.decode(plain);
  figures.decode = seconds_since(start);
  plain.resize(decoded);
  if (plain != corpus) throw std::runtime_error("round trip failed");
  figures.stream = std::move(packed.bytes);
  return figures;
}

Figures theirs(const fs::path& corpus_file, const fs::path& folder, unsigned order, unsigned memory_mib) {
  // The old zip is removed because 7zz a adds to an existing archive.
  const fs::path zip = folder / ("ppmd" + std::to_string(memory_mib) + ".zip");
  fs::remove(zip);
  const std::string settings = "-mm=PPMd -mo=" + std::to_string(order) + " -mmem=" + std::to_string(memory_mib) + "m";
  Figures figures;
  // -mmt=1 keeps 7zz to one thread, and the time covers the whole process, including reading the
  // corpus file.
  figures.encode = run("7zz a -bso0 -bsp0 -tzip -mx=5 -mmt=1 " + settings + " '" + zip.string() + "' '" +
                       corpus_file.string() + "'");
  // 7zz t decodes every member and checks its CRC without writing files, standing in for decode
  // time.
  figures.decode = run("7zz t -bso0 -bsp0 '" + zip.string() + "'");
  figures.stream = first_member_stream(read_file(zip));
  return figures;
}

// Best of several interleaved rounds, so that both sides see the same share of a busy machine.
void compare(const Bytes& corpus, const fs::path& corpus_file, const fs::path& folder, unsigned order,
             unsigned memory_mib, int rounds) {
  // Times are best over rounds; the streams kept are the last round's, and both sides are compared
  // on the same round.
  Figures our_best;
  Figures their_best;
  for (int round = 0; round < rounds; ++round) {
    // The memory is passed in bytes: 16 MiB becomes 16 << 20 = 16777216.
    Figures our_round = ours(corpus, {order, memory_mib << 20});
    Figures their_round = theirs(corpus_file, folder, order, memory_mib);
    our_best.encode = std::min(our_best.encode, our_round.encode);
    our_best.decode = std::min(our_best.decode, our_round.decode);
    their_best.encode = std::min(their_best.encode, their_round.encode);
    their_best.decode = std::min(their_best.decode, their_round.decode);
    our_best.stream = std::move(our_round.stream);
    their_best.stream = std::move(their_round.stream);
  }
  std::printf("order %u, %u MiB model memory (best of %d)\n", order, memory_mib, rounds);
  std::printf("  ours: %10zu bytes  encode %6.2f s  decode %6.2f s\n", our_best.stream.size(), our_best.encode,
              our_best.decode);
  std::printf("  7zz:  %10zu bytes  encode %6.2f s  test   %6.2f s  (whole process, with CRC)\n",
              their_best.stream.size(), their_best.encode, their_best.decode);
  // The first figure is ours over 7zz's stream size; the identical check compares the two PPMd
  // streams themselves, not the zip.
  std::printf("  size ratio %.4f (%s), encode time ratio %.2f, decode time ratio %.2f\n",
              static_cast<double>(our_best.stream.size()) / static_cast<double>(their_best.stream.size()),
              our_best.stream == their_best.stream ? "identical bytes" : "bytes differ",
              our_best.encode / their_best.encode, our_best.decode / their_best.decode);
}

}  // namespace

int main(int argc, char** argv) {
  // Size in MiB; the default 24 asks for 25165824 bytes of corpus.
  const std::size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 24;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const Bytes corpus = gather_corpus(mebibytes << 20);
  char pattern[] = "/tmp/ppmd-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path folder = pattern;
  const fs::path corpus_file = folder / "corpus.txt";
  // The corpus is written once so that 7zz and xz read the same bytes the engine codes.
  std::ofstream(corpus_file, std::ios::binary)
      .write(reinterpret_cast<const char*>(corpus.data()), static_cast<std::streamsize>(corpus.size()));

  std::printf("corpus: %zu bytes of text from /usr/share/doc and /usr/share/common-licenses\n", corpus.size());
  int status = 0;
  try {
    // Both comparisons use order 8 and differ only in model memory.
    compare(corpus, corpus_file, folder, 8, 16, rounds);
    compare(corpus, corpus_file, folder, 8, 192, rounds);
    // -T1 keeps xz single-threaded and -c sends the compressed stream to the pipe whose bytes are
    // counted.
    const std::size_t xz_size = output_size("xz -9 -T1 -c '" + corpus_file.string() + "'");
    std::printf("xz -9: %zu bytes\n", xz_size);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ppmd_bench: %s\n", error.what());
    status = 1;
  }
  fs::remove_all(folder);
  return status;
}
