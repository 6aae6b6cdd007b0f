#include "fsops/deflated_read.h"

#include <zlib.h>

#include <array>
#include <memory>
#include <new>

namespace qv {
namespace {

constexpr int kRawWindowBits = -15;
constexpr int kMemoryLevel = 8;
constexpr std::size_t kHeader = 8;

// One z_stream per thread and level, reset between files: its tables are made once.
class Compressor {
 public:
  explicit Compressor(int level) {
    if (deflateInit2(&stream_, level, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
  }
  ~Compressor() { deflateEnd(&stream_); }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  // Deflates `plain` into `out` after its first `at` bytes; answers the end of the stream.
  std::size_t deflate_into(const Bytes& plain, Bytes& out, std::size_t at) {
    deflateReset(&stream_);
    stream_.next_in = const_cast<Bytef*>(plain.data());
    stream_.avail_in = static_cast<uInt>(plain.size());
    stream_.next_out = out.data() + at;
    stream_.avail_out = static_cast<uInt>(out.size() - at);
    // the bound is enough for the whole stream in one call
    if (::deflate(&stream_, Z_FINISH) != Z_STREAM_END) throw std::bad_alloc();
    return out.size() - stream_.avail_out;
  }

  uLong bound(std::size_t size) { return deflateBound(&stream_, static_cast<uLong>(size)); }

 private:
  z_stream stream_{};
};

Compressor& compressor(int level) {
  thread_local std::array<std::unique_ptr<Compressor>, 10> by_level;
  auto& slot = by_level.at(static_cast<std::size_t>(level));
  if (!slot) slot = std::make_unique<Compressor>(level);
  return *slot;
}

void put_u32(Bytes& out, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

Bytes deflated_reply(const Bytes& plain, int level) {
  Compressor& deflater = compressor(level);
  Bytes out(kHeader + deflater.bound(plain.size()));
  put_u32(out, 0, static_cast<std::uint32_t>(crc32(0L, plain.data(), static_cast<uInt>(plain.size()))));
  put_u32(out, 4, static_cast<std::uint32_t>(plain.size()));
  out.resize(deflater.deflate_into(plain, out, kHeader));
  return out;
}

}  // namespace qv
