/*
 * Reads the entry's source descriptor, never past its recorded size, folding each delivered byte
 * into the CRC in file order, and copies runs of it to the chunk stream in 64 KiB pieces.
 */
#include "media/source_reader.h"

#include <cerrno>
#include <vector>

#include "dorvex/io_error.h"
#include "util/file_io.h"

namespace dorvex {
namespace {

constexpr std::size_t kCopyPiece = 65536;

std::size_t read_source_some(int fd, std::span<std::uint8_t> buffer) {
  try {
    return read_some(fd, buffer);
  } catch (const IoError& error) {
    // a pipe whose writer went away has simply ended
    if (error.kind() == IoErrorKind::Os && error.os_code() == EPIPE) return 0;
    throw;
  }
}

}  // namespace

void read_source_exact(SourceReader& source, std::span<std::uint8_t> buffer) {
  while (!buffer.empty()) {
    if (source.remaining == 0) throw IoError::unexpected_eof();
    // Clamped to remaining so that no read crosses the recorded size.
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), source.remaining));
    const std::size_t got = read_source_some(source.fd, buffer.first(want));
    if (got == 0) throw IoError(IoErrorKind::UnexpectedEof, "file became shorter while it was being archived");
    source.crc.update(buffer.first(got));
    source.remaining -= got;
    buffer = buffer.subspan(got);
  }
}

void copy_file_to_chunks(SourceReader& source, ByteWriter& chunks, std::uint64_t count) {
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::uint64_t>(count, kCopyPiece)));
  while (count > 0) {
    // 150000 bytes move as 65536, 65536 and 18928; a count of 0 reads nothing.
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(count, kCopyPiece));
    const auto part = std::span(piece).first(size);
    read_source_exact(source, part);
    chunks.write(part);
    count -= size;
  }
}

}  // namespace dorvex
