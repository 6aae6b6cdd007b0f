/*
 * Wraps zlib as an independent maker and checker of raw Deflate streams for the tests, and makes
 * seeded text-like input. zlib_deflate compresses in pieces with a sync flush after each piece but
 * the last. zlib_inflate unpacks in 64 KiB chunks until the end of the stream. Both release the
 * z_stream and throw std::runtime_error when zlib refuses a call.
 */
#include "support/zlib_streams.h"

#include <zlib.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>

namespace deflate_rebuild::testing {

std::vector<std::uint8_t> zlib_deflate(std::span<const std::uint8_t> plain, const ZlibSettings& settings) {
  z_stream z{};
  // Negative window bits ask zlib for a raw stream, with no zlib header or checksum.
  if (deflateInit2(&z, settings.level, Z_DEFLATED, -settings.window_bits, settings.mem_level, settings.strategy) !=
      Z_OK) {
    throw std::runtime_error("deflateInit2 refused the settings");
  }
  // deflateBound only covers a single finishing call, so extra room is added for the empty-block
  // markers each Z_SYNC_FLUSH writes.
  std::vector<std::uint8_t> out(deflateBound(&z, plain.size()) + 64 + plain.size() / 8);
  z.next_out = out.data();
  std::size_t offset = 0;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    // With flush_every 0 the whole input is one piece, so the first pass already finishes. Empty
    // input gives a zero-length piece with offset equal to size, so it gets Z_FINISH at once.
    const std::size_t step = settings.flush_every != 0 ? settings.flush_every : plain.size();
    const std::size_t piece = std::min(step, plain.size() - offset);
    z.next_in = const_cast<Bytef*>(plain.data() + offset);
    z.avail_in = static_cast<uInt>(piece);
    offset += piece;
    const int flush = offset == plain.size() ? Z_FINISH : Z_SYNC_FLUSH;
    // zlib advances next_out itself; each pass grants again only the room left after total_out.
    z.avail_out = static_cast<uInt>(out.size() - z.total_out);
    status = deflate(&z, flush);
    if (status != Z_OK && status != Z_STREAM_END) {
      deflateEnd(&z);
      throw std::runtime_error("deflate failed");
    }
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::vector<std::uint8_t> zlib_inflate(std::span<const std::uint8_t> stream) {
  z_stream z{};
  // Window bits of -15 read raw streams with any window up to 32 KiB, so every window_bits of
  // ZlibSettings is accepted.
  if (inflateInit2(&z, -15) != Z_OK) throw std::runtime_error("inflateInit2 failed");
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> chunk(1 << 16);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) {
      inflateEnd(&z);
      throw std::runtime_error("inflate refused the stream: " + std::to_string(status));
    }
    // Only the bytes this pass wrote are appended: the chunk size minus what is still free.
    out.insert(out.end(), chunk.begin(), chunk.begin() + (chunk.size() - z.avail_out));
  }
  inflateEnd(&z);
  return out;
}

std::vector<std::uint8_t> sample_text(std::size_t size, std::uint32_t seed) {
  static constexpr const char* words[] = {"the ",   "archive ", "stream ", "block ",  "of ",    "deflate ",
                                          "panel ", "file ",    "copy ",   "and ",    "zip ",   "\n",
                                          "data, ", "token ",   "tree ",   "window ", "bits. ", "rebuild "};
  std::mt19937 random(seed);
  std::vector<std::uint8_t> out;
  // A word, or a copy of up to 62 bytes, can overshoot size; the reserve covers that and the
  // resize below trims it.
  out.reserve(size + 300);
  while (out.size() < size) {
    const auto choice = random() % 100;
    // 70 of 100 draws add a word. Draws 70 to 84 copy earlier text once more than 40 bytes exist.
    // All other draws, and the copy draws before then, add one random byte.
    if (choice < 70) {
      const std::string word = words[random() % std::size(words)];
      out.insert(out.end(), word.begin(), word.end());
    } else if (choice < 85 && out.size() > 40) {
      // A copy of earlier text, sometimes from far back.
      const std::size_t length = 3 + random() % 60;
      // Draws 70 to 79 reach back at most 200 bytes, draws 80 to 84 up to 40000, never past the
      // start.
      const std::size_t back = 1 + random() % std::min<std::size_t>(out.size(), choice < 80 ? 200 : 40000);
      // Copying byte by byte lets back be smaller than length: back 1 with length 5 repeats the
      // last byte five times, as overlapping Deflate references do.
      for (std::size_t i = 0; i < length; ++i) out.push_back(out[out.size() - back]);
    } else {
      out.push_back(static_cast<std::uint8_t>(random()));
    }
  }
  out.resize(size);
  return out;
}

}  // namespace deflate_rebuild::testing
