// Hostile Deflate segment lists. An input whose first byte is even is a list of its own: the next two bytes
// give the entry size (0..65535), the rest is the list. An odd first byte damages a genuine list made by the
// driver from a small gzip file: the rest is triples of (offset low, offset high, xor value) applied to it.
// Reading must end in an IoError or rebuild exactly the entry size, never beyond a buffer or the size.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "dorvex/io_error.h"
#include "recomp/deflate_segments.h"
#include "util/byte_stream.h"
#include "util/little_endian.h"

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

struct GenuineList {
  std::vector<std::uint8_t> segments;
  std::uint64_t file_size = 0;
};

// A gzip file of text (words and noise, so that the list stays within four times the file) and its list.
GenuineList make_genuine_list() {
  std::string text;
  std::uint32_t noise = 12345;
  for (int i = 0; text.size() < 4000; ++i) {
    noise = noise * 1103515245 + 12345;
    text += i % 8 == 0 ? std::string("list ") : std::string(1, static_cast<char>('a' + (noise >> 16) % 16));
  }
  // The member's header, then the raw stream deflated in place behind it.
  constexpr std::size_t header_size = 10;
  std::vector<std::uint8_t> file(header_size + compressBound(static_cast<uLong>(text.size())));
  file[0] = 0x1F;
  file[1] = 0x8B;
  file[2] = 0x08;
  file[9] = 3;
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  z.next_in = reinterpret_cast<Bytef*>(text.data());
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = file.data() + header_size;
  z.avail_out = static_cast<uInt>(file.size() - header_size);
  deflate(&z, Z_FINISH);
  file.resize(header_size + z.total_out);
  deflateEnd(&z);
  dorvex::append_le<std::uint32_t>(file, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()),
                                                                          static_cast<uInt>(text.size()))));
  dorvex::append_le<std::uint32_t>(file, static_cast<std::uint32_t>(text.size()));
  const auto result = dorvex::recompress_deflate_streams(file, dorvex::DeflateContainer::gzip);
  if (!result) throw std::logic_error("the driver kept nothing of the genuine gzip file");
  dorvex::VectorWriter list;
  result->write_list(list);
  return {list.take(), file.size()};
}

void read_list(std::span<const std::uint8_t> list, std::uint64_t entry_size) {
  dorvex::SpanReader reader(list);
  CountingWriter out(entry_size);
  try {
    dorvex::rebuild_deflate_segments([&](std::span<std::uint8_t> buffer) { dorvex::read_exact(reader, buffer); }, out,
                                     entry_size);
    if (out.written() != entry_size) throw std::logic_error("segment list accepted with the wrong length");
  } catch (const dorvex::IoError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  if (data[0] % 2 == 0) {
    if (size < 3) return 0;
    read_list(std::span(data + 3, size - 3), data[1] | data[2] << 8);
    return 0;
  }
  static const GenuineList genuine = make_genuine_list();
  std::vector<std::uint8_t> list = genuine.segments;
  for (std::size_t i = 1; i + 3 <= size; i += 3) {
    list[(data[i] | data[i + 1] << 8) % list.size()] ^= data[i + 2];
  }
  read_list(list, genuine.file_size);
  return 0;
}
