/*
 * Compresses a whole text into one gzip stream with a single deflate pass using Z_FINISH, and
 * throws std::runtime_error when zlib cannot start or does not reach the stream's end.
 */
#include "shell/gzip_text.h"

#include <zlib.h>

#include <stdexcept>

namespace qv {

std::string gzip_text(std::string_view data) {
  z_stream stream{};
  // 15 bits of window, plus 16 for the gzip wrapper.
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("gzip: deflateInit2 failed");
  }
  // Sized by deflateBound, the worst case for this many input bytes, so the one Z_FINISH call has
  // room to end the stream; the string is then cut back to total_out.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("gzip: deflate did not finish");
  return out;
}

}  // namespace qv
