/*
 * Splits a stream of compressed bytes into length-prefixed frames and joins them back. FrameWriter
 * collects bytes in pending_ and emits a frame each time it fills. finish() then writes the
 * remainder and a zero length. FrameReader keeps in left_ the bytes still unread in the current
 * frame and reads the next length only when left_ reaches zero; once it has read the zero length
 * it returns 0 on every call.
 */
#include "engine/frames.h"

#include <algorithm>
#include <array>

#include "dorvex/io_error.h"
#include "util/little_endian.h"

namespace dorvex {

// The length goes out little-endian ahead of the bytes. Called with pending_ empty, it writes just
// four zero bytes, which is the closing length.
void FrameWriter::emit() {
  std::vector<std::uint8_t> length;
  append_le(length, static_cast<std::uint32_t>(pending_.size()));
  out_.write(length);
  out_.write(pending_);
  pending_.clear();
}

void FrameWriter::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // For example, with 262,000 bytes pending and 1,000 offered, 144 are taken, the full frame is
    // emitted, and the loop continues with the other 856.
    const std::size_t take = std::min(bytes.size(), kFrameSize - pending_.size());
    pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
    if (pending_.size() == kFrameSize) emit();
  }
}

void FrameWriter::finish() {
  // Skipped when empty, since emitting an empty buffer would itself write a zero length.
  if (!pending_.empty()) emit();
  emit();  // the zero length that closes the block
}

std::size_t FrameReader::read(std::span<std::uint8_t> buffer) {
  if (buffer.empty()) return 0;
  if (left_ == 0) {
    if (ended_) return 0;
    std::array<std::uint8_t, 4> length{};
    read_exact(source_, length);
    left_ = load_le<std::uint32_t>(length);
    if (left_ == 0) {
      ended_ = true;
      return 0;
    }
    if (left_ > kMaxFrameSize) {
      throw IoError(IoErrorKind::InvalidData, "compressed block frame is too large (damaged archive)");
    }
  }
  // Never asks for more than the current frame still holds, so one call stays inside one frame.
  const std::size_t got = source_.read(buffer.first(std::min<std::size_t>(buffer.size(), left_)));
  if (got == 0) throw IoError(IoErrorKind::UnexpectedEof, "archive is truncated");
  left_ -= static_cast<std::uint32_t>(got);
  return got;
}

std::uint8_t FrameReader::read_u8() {
  std::array<std::uint8_t, 1> byte{};
  if (read(byte) == 0) throw IoError::unexpected_eof();
  return byte[0];
}

}  // namespace dorvex
