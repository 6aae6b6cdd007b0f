// Records of the plain body, one at a time, and the consumption of an entry's data. Every failure is an
// ArchiveError (I/O errors through map_io_error with "Reading archive" or "Verifying end of archive").
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "dorvex/archive_progress.h"
#include "util/byte_stream.h"

namespace dorvex {

struct EntryFilter {
  std::uint8_t filter_class = 0;
  std::uint8_t method_id = 0;
  std::vector<std::uint8_t> parameters;
};

struct EntryRecord {
  std::string name;  // UTF-8, '/'-separated as stored; may be empty
  std::uint64_t mtime = 0;
  std::uint32_t mode = 0;
  std::uint64_t size = 0;
  bool no_data = false;  // a folder
  std::optional<EntryFilter> filter;
};

struct EndMarker {
  std::uint64_t entry_count = 0;  // informational; nobody checks it
};

using ArchiveRecord = std::variant<EntryRecord, EndMarker>;

ArchiveRecord read_next_record(ByteReader& body);

// The CRC-32 stored after an entry's data.
std::uint32_t read_stored_crc(ByteReader& body);

// Reads the entry's data and CRC without keeping them; a plain entry's CRC is checked. A plain entry's data is
// passed in steps of at most 256 KiB, after each of which the job passes its checkpoint.
void skip_entry_data(ByteReader& body, const EntryRecord& entry, std::span<std::uint8_t> scratch,
                     ArchiveProgress& progress);

// Reads count plain bytes in steps of at most 256 KiB, passing the job's checkpoint after each, and returns
// their CRC-32.
std::uint32_t skip_bytes_with_crc(ByteReader& body, std::uint64_t count, std::span<std::uint8_t> scratch,
                                  ArchiveProgress& progress);

// Reads the body to its end after the end record, so the layers below make their final checks. The writer
// writes nothing after the end record, so any byte there is damage: it may be what is left of a header that
// was changed (an encrypted archive whose flag was cleared reads as a stored one that ends at once).
void verify_end_of_archive(ByteReader& body);

std::uint64_t read_u64(ByteReader& body);

}  // namespace dorvex
