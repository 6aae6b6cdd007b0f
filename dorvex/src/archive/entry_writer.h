// Writes the records of a new archive's entries, one at a time, into its body: a folder as a record without
// data, a file as a plain record with its content and CRC-32, or (when recompression is on) a ZIP, PDF or
// gzip file as its Deflate segments when they rebuild it exactly. Counts what it wrote and advances the
// ArchiveProgress cells. Throws ArchiveError; a source that cannot be opened is skipped with a warning.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/source_entry.h"
#include "recomp/deflate_container.h"
#include "util/byte_stream.h"
#include "util/console.h"
#include "util/warning_log.h"

namespace dorvex {

class EntryWriter {
 public:
  EntryWriter(ByteWriter& body, Console& console, WarningLog& warnings, bool quiet, bool recompress);

  void write(const SourceEntry& entry);
  // The end record; the records counted so far.
  void write_end();

  std::uint64_t records() const { return records_; }
  std::uint64_t bytes_in() const { return bytes_in_; }
  std::uint64_t recompressed() const { return recompressed_; }

 private:
  void write_folder(const SourceEntry& entry);
  void write_file(const SourceEntry& entry);
  void write_recompressed(const SourceEntry& entry, int fd, std::uint64_t size, DeflateContainer kind);
  void status(const std::string& line);

  ByteWriter& body_;
  Console& console_;
  WarningLog& warnings_;
  bool quiet_;
  bool recompress_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t records_ = 0;
  std::uint64_t bytes_in_ = 0;
  std::uint64_t recompressed_ = 0;
};

// "Cancelled." when the archive cancel flag is set.
void throw_if_cancelled();

}  // namespace dorvex
