/*
 * Helpers that take method-2 bodies apart and rebuild them for the engine tests, plus
 * deterministic test data and an exception catcher. A block here is a run of frames, each a
 * little-endian 32-bit length followed by that many bytes, and a zero length closes it.
 * block_payload strips that framing and reframe rebuilds it with chosen frame sizes, so a test can
 * recut one block and check the result with decode_body.
 */
#include "support/body_bytes.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/block_reader.h"
#include "util/byte_stream.h"
#include "util/little_endian.h"

namespace dorvex::testing {

// Pulls up to 10000 bytes at a time from the BlockReader until a read returns zero, so the whole
// body ends up in one vector.
std::vector<std::uint8_t> decode_body(BodyMethod method, std::span<const std::uint8_t> body) {
  SpanReader source(body);
  BlockReader reader(method, source);
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> buffer(10000);
  while (const std::size_t got = reader.read(buffer)) out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  return out;
}

std::vector<std::uint8_t> block_payload(std::span<const std::uint8_t> body, std::size_t header_size) {
  std::vector<std::uint8_t> payload;
  std::span<const std::uint8_t> rest = body.subspan(header_size);
  // Expects well-formed framing: each length must fit the bytes left, and a zero length must come
  // before they run out.
  for (;;) {
    const auto length = load_le<std::uint32_t>(rest);
    rest = rest.subspan(4);
    if (length == 0) return payload;
    payload.insert(payload.end(), rest.begin(), rest.begin() + length);
    rest = rest.subspan(length);
  }
}

std::vector<std::uint8_t> reframe(std::span<const std::uint8_t> header, std::span<const std::uint8_t> payload,
                                  const std::vector<std::size_t>& frame_sizes, bool end_byte) {
  std::vector<std::uint8_t> out(header.begin(), header.end());
  const auto frame = [&](std::span<const std::uint8_t> bytes) {
    append_le(out, static_cast<std::uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
  };
  // Example: a 10-byte payload with sizes {3, 4} gives frames of 3, 4 and 3 bytes; a size of 0
  // writes an empty frame, which block_payload reads as the end.
  for (const std::size_t size : frame_sizes) {
    frame(payload.first(size));
    payload = payload.subspan(size);
  }
  // Sizes that add up to the whole payload add no further frame.
  if (!payload.empty()) frame(payload);
  append_le(out, std::uint32_t{0});
  if (end_byte) out.push_back(0);
  return out;
}

std::vector<std::uint8_t> noise(std::size_t size, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<std::uint8_t> bytes(size);
  // Each byte keeps only the low 8 bits of a 32-bit draw.
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  return bytes;
}

std::vector<std::uint8_t> prose(std::size_t size) {
  static constexpr std::string_view kWords[] = {"archive ", "folder ", "block ", "frame ", "zstd ", "window ",
                                                "panel ",   "copy ",   "key ",   "chunk\n", "level ", "entry "};
  // The seed is fixed, so every call draws the same words and a shorter result is a prefix of a
  // longer one.
  std::mt19937 generator(7);
  std::vector<std::uint8_t> bytes;
  while (bytes.size() < size) {
    const std::string_view word = kWords[generator() % std::size(kWords)];
    bytes.insert(bytes.end(), word.begin(), word.end());
  }
  bytes.resize(size);
  return bytes;
}

// Only IoError is caught, so any other exception leaves the helper. ADD_FAILURE does not stop the
// test, so the caller still gets a placeholder error.
IoError io_error_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const IoError& error) {
    return error;
  }
  ADD_FAILURE() << "no IoError was thrown";
  return IoError(IoErrorKind::Other, "<none>");
}

}  // namespace dorvex::testing
