/*
 * Builds the frames of a streamed reply: a one-letter tag, then a little-endian length or, for a
 * failure, JSON text. A piece is moved into a heap copy whose deletion is left to the GBytes free
 * function.
 */
#include "shell/reply_frames.h"

#include <memory>

#include "lib/reply.h"

namespace qv {
namespace {

template <typename Number>
void append_little_endian(std::string& out, Number value) {
  // Lowest byte first: a u32 of 300 gives 0x2c, 0x01, 0x00, 0x00.
  for (std::size_t i = 0; i < sizeof(Number); ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::string stream_head_frame(std::uint64_t expected_size) {
  std::string frame = "S";
  append_little_endian(frame, expected_size);
  return frame;
}

std::string piece_head_frame(std::size_t size) {
  std::string frame = "D";
  // The frame's length field is four bytes wide.
  append_little_endian(frame, static_cast<std::uint32_t>(size));
  return frame;
}

std::string stream_end_frame(const StreamReader::Item& end) {
  if (end.kind == StreamReader::Item::Kind::finished) return "B";
  // A failed end that carries no error still sends an 'E' frame, with a fault of empty text.
  return "E" + json_text(end.error.value_or(Failure::fault("")).json());
}

GBytes* take_piece_bytes(StreamPiece piece) {
  auto owned = std::make_unique<StreamPiece>(std::move(piece));
  const auto bytes = owned->bytes();
  return g_bytes_new_with_free_func(bytes.data(), bytes.size(),
                                    [](gpointer raw) { delete static_cast<StreamPiece*>(raw); }, owned.release());
}

}  // namespace qv
