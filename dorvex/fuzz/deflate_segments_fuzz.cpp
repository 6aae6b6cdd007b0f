// Hostile Deflate segment lists. The first two bytes give the entry size (0..65535); the rest is the list.
// Reading must end in an IoError or rebuild exactly the entry size, never beyond a buffer or the size.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "recomp/deflate_segments.h"
#include "util/byte_stream.h"
#include "util/io_error.h"

namespace {

// Counts output bytes; more than the entry size is a fault of the reader.
class CountingWriter final : public dorvex::ByteWriter {
 public:
  explicit CountingWriter(std::uint64_t limit) : limit_(limit) {}
  void write(std::span<const std::uint8_t> bytes) override {
    written_ += bytes.size();
    if (written_ > limit_) throw std::logic_error("segment list wrote beyond the entry size");
  }
  std::uint64_t written() const { return written_; }

 private:
  std::uint64_t limit_;
  std::uint64_t written_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint64_t entry_size = data[0] | data[1] << 8;
  dorvex::SpanReader list(std::span(data + 2, size - 2));
  CountingWriter out(entry_size);
  try {
    dorvex::rebuild_deflate_segments([&](std::span<std::uint8_t> buffer) { dorvex::read_exact(list, buffer); }, out,
                                     entry_size);
    if (out.written() != entry_size) throw std::logic_error("segment list accepted with the wrong length");
  } catch (const dorvex::IoError&) {
  }
  return 0;
}
