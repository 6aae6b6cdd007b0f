/*
 * Copies an entry's content from the archive body to a writer during extraction. Stored entries
 * move in scratch-sized reads; filtered entries are read through a ChunkReader by the restorer
 * their filter class selects, after which the stream is read to its end and the written length is
 * compared with the record. CrcWriter on the output side folds each byte into a CRC-32 and a
 * count, and calls the progress checkpoint when the count crosses a kCancelStep boundary.
 */
#include "archive/entry_content.h"

#include <algorithm>
#include <string>

#include "archive/chunk_reader.h"
#include "dorvex/io_error.h"
#include "media/media_info.h"
#include "media/media_restore.h"
#include "recomp/deflate_segments.h"
#include "util/error_mapping.h"

namespace dorvex {
namespace {

IoError invalid_data(const std::string& text) { return IoError(IoErrorKind::InvalidData, text); }

// The chunk stream as the restorers read it: every read fills its buffer or throws.
class ChunkPayload final : public ByteReader {
 public:
  explicit ChunkPayload(ChunkReader& chunks) : chunks_(chunks) {}
  std::size_t read(std::span<std::uint8_t> buffer) override {
    chunks_.fill(buffer);
    return buffer.size();
  }

 private:
  ChunkReader& chunks_;
};

// The restorer of a filtered entry's class and method.
void restore_filtered(const EntryFilter& filter, ChunkReader& chunks, std::uint64_t size, ByteWriter& out) {
  // The class is a byte from the archive, so a value that matches no case leaves the switch and
  // reaches the error below.
  switch (static_cast<FilterClass>(filter.filter_class)) {
    case FilterClass::audio:
    case FilterClass::image: {
      ChunkPayload payload(chunks);
      restore_media_entry(static_cast<FilterClass>(filter.filter_class), filter.method_id, filter.parameters, size,
                          payload, out);
      return;
    }
    case FilterClass::deflate:
      check_deflate_filter(filter.method_id, filter.parameters);
      rebuild_deflate_segments([&](std::span<std::uint8_t> buffer) { chunks.fill(buffer); }, out, size);
      return;
  }
  throw invalid_data("unknown media filter (archive made by a newer dorvex?)");
}

void write_stored(ByteReader& body, std::uint64_t size, CrcWriter& out, std::span<std::uint8_t> scratch) {
  for (std::uint64_t left = size; left > 0;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, scratch.size()));
    std::size_t got = 0;
    try {
      got = body.read(scratch.first(want));
    } catch (const IoError& error) {
      throw map_io_error(error, "Reading archive");
    }
    // A read of zero bytes before size bytes have arrived means the body ended early.
    if (got == 0) throw ArchiveError(ArchiveErrorKind::damaged, "Unexpected end of archive (file truncated?).");
    out.write(scratch.first(got));
    left -= got;
  }
}

}  // namespace

void CrcWriter::write(std::span<const std::uint8_t> bytes) {
  try {
    file_.write(bytes);
  } catch (const IoError& error) {
    throw ArchiveError(ArchiveErrorKind::general, "Write error: " + error.text(),
                       ArchiveErrorFacts::system(error.os_code()));
  }
  // The CRC and the count grow only after the file write has succeeded.
  crc_.update(bytes);
  const std::uint64_t before = written_;
  written_ += bytes.size();
  // One write that crosses several boundaries checkpoints only once; with 256 KiB steps, going
  // from 200 KiB to 300 KiB crosses one boundary and checkpoints.
  if (before / kCancelStep != written_ / kCancelStep) progress_.checkpoint();
}

void write_entry_content(ByteReader& body, const EntryRecord& entry, CrcWriter& out, std::span<std::uint8_t> scratch) {
  if (!entry.filter) {
    write_stored(body, entry.size, out, scratch);
    return;
  }
  restore_filtered_content(body, entry, out);
}

void restore_filtered_content(ByteReader& body, const EntryRecord& entry, ByteWriter& out) {
  ChunkReader chunks(body);
  CountingWriter counted(out);
  std::uint64_t left_over = 0;
  try {
    restore_filtered(*entry.filter, chunks, entry.size, counted);
    left_over = chunks.skip_to_end();
  } catch (const IoError& error) {
    throw map_io_error(error, "Reading media data");
  }
  if (left_over != 0) {
    throw ArchiveError(ArchiveErrorKind::damaged, "Archive is damaged (extra data after '" + entry.name + "').");
  }
  // counted holds what the restorer wrote, so a different byte count is damage even when the
  // stream ended cleanly.
  if (counted.written() != entry.size) {
    throw ArchiveError(ArchiveErrorKind::damaged, "Archive is damaged ('" + entry.name + "' has the wrong length).");
  }
}

}  // namespace dorvex
