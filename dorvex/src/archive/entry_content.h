// The content of one entry as extraction writes it: read from the body (stored data, or a filtered entry's
// chunk stream through its restorer) into the new file, with a running CRC-32. Throws ArchiveError.
#pragma once

#include <cstdint>
#include <span>

#include "archive/record_reader.h"
#include "dorvex/archive_progress.h"
#include "util/byte_stream.h"
#include "util/crc32.h"

namespace dorvex {

// The new file's side: every byte counted and folded into the CRC; a failed write is "Write error: <text>". After
// every 256 KiB the job passes its checkpoint, so one large entry can be paused or stopped.
class CrcWriter final : public ByteWriter {
 public:
  CrcWriter(ByteWriter& file, ArchiveProgress& progress) : file_(file), progress_(progress) {}
  void write(std::span<const std::uint8_t> bytes) override;
  std::uint32_t crc() const { return crc_.value(); }
  std::uint64_t written() const { return written_; }

 private:
  ByteWriter& file_;
  ArchiveProgress& progress_;
  Crc32 crc_;
  std::uint64_t written_ = 0;
};

// Moves the entry's content (not its stored CRC) from the body into out; scratch holds one 256 KiB piece.
void write_entry_content(ByteReader& body, const EntryRecord& entry, CrcWriter& out, std::span<std::uint8_t> scratch);

// Restores a filtered entry (one with a filter) from its chunk stream into out and reads the stream to its end;
// errors of the restorer and the stream are mapped with "Reading media data", left-over payload and a wrong
// length are damage. Extraction reaches it through write_entry_content, single-entry reading directly.
void restore_filtered_content(ByteReader& body, const EntryRecord& entry, ByteWriter& out);

}  // namespace dorvex
