/*
 * Frames what is written to it as chunks of a u32 length and bytes in the body writer, holding
 * small writes in pending_ until 65,536 or more are pending. A large write with nothing pending
 * goes straight out, a large write that fits one chunk with the pending bytes is framed together
 * with them, and anything else is appended and flushed once past the threshold. write_as_one
 * streams a producer's bytes as one chunk when it can, and finish flushes and adds the zero
 * length.
 */
#include "archive/chunk_writer.h"

#include <algorithm>
#include <stdexcept>

#include "archive/container.h"
#include "dorvex/io_error.h"

namespace dorvex {

ChunkWriter::ChunkWriter(ByteWriter& body) : body_(body) { pending_.reserve(128 * 1024); }

void ChunkWriter::emit(std::span<const std::uint8_t> chunk) {
  while (!chunk.empty()) {
    // Example: a 5,368,709,120-byte span goes out as a 4,294,967,295-byte chunk and then one of
    // 1,073,741,825 bytes.
    const std::size_t piece = std::min(chunk.size(), kMaxChunk);
    write_u32(body_, static_cast<std::uint32_t>(piece));
    body_.write(chunk.first(piece));
    chunk = chunk.subspan(piece);
  }
}

void ChunkWriter::write(std::span<const std::uint8_t> bytes) {
  if (finished_) throw IoError(IoErrorKind::Other, "chunk stream is finished");
  if (pending_.empty() && bytes.size() >= kEmitThreshold) {
    // the chunk it would become, without the copy
    emit(bytes);
    return;
  }
  if (bytes.size() >= kEmitThreshold && pending_.size() + bytes.size() <= kMaxChunk) {
    // the pending bytes and these as one chunk, without copying these behind the others
    write_u32(body_, static_cast<std::uint32_t>(pending_.size() + bytes.size()));
    body_.write(pending_);
    body_.write(bytes);
    pending_.clear();
    return;
  }
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  if (pending_.size() >= kEmitThreshold) {
    emit(pending_);
    pending_.clear();
  }
}

void ChunkWriter::write_as_one(std::uint64_t size, const std::function<void(ByteWriter&)>& produce) {
  if (finished_) throw IoError(IoErrorKind::Other, "chunk stream is finished");
  if (size >= kEmitThreshold && pending_.size() + size <= kMaxChunk) {
    // the chunk write() would make of the pending bytes and these
    write_u32(body_, static_cast<std::uint32_t>(pending_.size() + size));
    if (!pending_.empty()) body_.write(pending_);
    pending_.clear();
    CountingWriter counted(body_);
    produce(counted);
    if (counted.written() != size) throw std::logic_error("a chunk's bytes differ from its announced length");
    return;
  }
  VectorWriter collected;
  produce(collected);
  if (collected.bytes().size() != size) throw std::logic_error("a chunk's bytes differ from its announced length");
  write(collected.bytes());
}

void ChunkWriter::finish() {
  if (finished_) return;
  finished_ = true;
  // With nothing pending, emit writes nothing, so only the zero length follows.
  emit(pending_);
  write_u32(body_, 0);
  pending_ = {};
}

}  // namespace dorvex
