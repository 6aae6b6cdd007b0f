// Any stream either fails with the library's error or reads into blocks that the writer turns back into
// exactly the bytes they were read from, with the plain text zlib gives where zlib accepts the stream too.
//
// An input whose first byte is odd is not read as it stands: the rest is compressed by zlib with settings
// taken from bytes 1 and 2, and one byte of the stream is then damaged, so that damage lands deep inside
// well-formed dynamic headers and block bodies rather than in the first few bits.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "deflate/deflate_reader.h"
#include "deflate/deflate_writer.h"
#include "vellomar_error.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes compress_and_damage(std::span<const std::uint8_t> input) {
  if (input.size() < 4) return Bytes(input.begin(), input.end());
  const auto plain = input.subspan(4);
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  z_stream z{};
  if (deflateInit2(&z, input[1] % 10, Z_DEFLATED, -(9 + input[1] / 10 % 7), 1 + input[2] % 9,
                   strategies[input[2] / 9 % 5]) != Z_OK) {
    std::abort();
  }
  Bytes stream(deflateBound(&z, plain.size()) + 64);
  z.next_in = const_cast<Bytef*>(plain.data());
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = stream.data();
  z.avail_out = static_cast<uInt>(stream.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
  stream.resize(z.total_out);
  deflateEnd(&z);
  if (input[3] != 0) stream[(input[3] * 7919u) % stream.size()] ^= input[3];
  return stream;
}

// zlib's plain text of a whole stream, or nothing when zlib refuses it or it does not end.
bool zlib_inflate(std::span<const std::uint8_t> stream, Bytes& out) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) std::abort();
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  Bytes chunk(1 << 16);
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), chunk.begin(), chunk.begin() + (chunk.size() - z.avail_out));
    if (status == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  return status == Z_STREAM_END;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace deflate_rebuild;
  const std::span<const std::uint8_t> input(data, size);
  const Bytes stream = size > 0 && (data[0] & 1) != 0 ? compress_and_damage(input) : Bytes(input.begin(), input.end());
  PlainText plain;
  DeflateStreamRead read;
  try {
    read = read_deflate_stream(stream, plain, 1 << 24);
  } catch (const VellomarErrorInternal&) {
    return 0;
  }
  DeflateBitWriter writer;
  for (const auto& block : read.blocks) write_deflate_block(writer, block);
  writer.flush();
  const auto& written = writer.output();
  if (written.size() != read.consumed || !std::equal(written.begin(), written.end(), stream.begin())) std::abort();
  Bytes inflated;
  if (read.final_block_reached && zlib_inflate(stream, inflated) && inflated != plain.data) std::abort();
  return 0;
}
