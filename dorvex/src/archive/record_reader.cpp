/*
 * Parses the plain body's records, a type byte followed by little-endian fields, and reads past
 * entry data while keeping the CRC and the progress in step. The body is sequential, so an entry's
 * data and CRC must be consumed before the next record can be read. Every IoError from the reads
 * is turned into an ArchiveError by map_io_error, so callers see a single error type.
 */
#include "archive/record_reader.h"

#include <algorithm>
#include <array>

#include "archive/chunk_reader.h"
#include "archive/container.h"
#include "base/utf8.h"
#include "dorvex/io_error.h"
#include "util/error_mapping.h"
#include "util/little_endian.h"

namespace dorvex {
namespace {

constexpr const char* kReading = "Reading archive";

ArchiveError damaged(const std::string& message) { return ArchiveError(ArchiveErrorKind::damaged, message); }

// read_exact fills all sizeof(T) bytes or throws, and load_le assembles them whatever the host's
// byte order.
template <typename T>
T read_le(ByteReader& body) {
  std::array<std::uint8_t, sizeof(T)> bytes{};
  read_exact(body, bytes);
  return load_le<T>(bytes);
}

std::uint8_t read_byte(ByteReader& body) { return read_le<std::uint8_t>(body); }

EntryRecord read_entry(ByteReader& body, RecordType type) {
  EntryRecord entry;
  const auto name_length = read_le<std::uint16_t>(body);
  // Checked before the resize, so a damaged length cannot make the name's allocation grow past the
  // limit.
  if (name_length > kMaxEntryNameLength) throw damaged("Archive is damaged (bad name length).");
  entry.name.resize(name_length);
  read_exact(body, std::span(reinterpret_cast<std::uint8_t*>(entry.name.data()), name_length));
  if (!is_valid_utf8(entry.name)) throw damaged("Archive is damaged (invalid file name encoding).");
  entry.mtime = read_le<std::uint64_t>(body);
  entry.mode = read_le<std::uint32_t>(body);
  // A folder record ends after its mode: no size, data or CRC follow.
  if (type == RecordType::folder) {
    entry.no_data = true;
    return entry;
  }
  entry.size = read_le<std::uint64_t>(body);
  // The filter header is class, method, then a one-byte count of parameter bytes (0 to 255) and
  // the parameters themselves.
  if (type == RecordType::filtered_file) {
    EntryFilter filter;
    filter.filter_class = read_byte(body);
    filter.method_id = read_byte(body);
    filter.parameters.resize(read_byte(body));
    read_exact(body, filter.parameters);
    entry.filter = std::move(filter);
  }
  return entry;
}

}  // namespace

std::uint64_t read_u64(ByteReader& body) { return read_le<std::uint64_t>(body); }

ArchiveRecord read_next_record(ByteReader& body) {
  try {
    const std::uint8_t type = read_byte(body);
    if (type == static_cast<std::uint8_t>(RecordType::end)) return EndMarker{read_u64(body)};
    // The end type is handled first; any value above filtered_file is refused, and the rest are
    // read as entry records.
    if (type > static_cast<std::uint8_t>(RecordType::filtered_file)) {
      throw damaged("Archive is damaged (unknown record type).");
    }
    return read_entry(body, static_cast<RecordType>(type));
  } catch (const IoError& error) {
    throw map_io_error(error, kReading);
  }
}

std::uint32_t read_stored_crc(ByteReader& body) {
  try {
    return read_le<std::uint32_t>(body);
  } catch (const IoError& error) {
    throw map_io_error(error, kReading);
  }
}

std::uint32_t skip_bytes_with_crc(ByteReader& body, std::uint64_t count, std::span<std::uint8_t> scratch,
                                  ArchiveProgress& progress) {
  Crc32 crc;
  while (count > 0) {
    // The remaining count caps each step, so no byte of the CRC that follows the data is consumed.
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count, std::min<std::uint64_t>(scratch.size(), kCancelStep)));
    std::size_t got = 0;
    try {
      got = body.read(scratch.first(want));
    } catch (const IoError& error) {
      throw map_io_error(error, kReading);
    }
    // A zero read while bytes are still owed means the body ended inside the entry's data.
    if (got == 0) throw damaged("Unexpected end of archive (file truncated?).");
    crc.update(scratch.first(got));
    count -= got;
    // Checked after every step, so a pause or cancel takes effect within one step even for a huge
    // entry.
    progress.checkpoint();
  }
  return crc.value();
}

void skip_entry_data(ByteReader& body, const EntryRecord& entry, std::span<std::uint8_t> scratch,
                     ArchiveProgress& progress) {
  if (!entry.filter) {
    const std::uint32_t computed = skip_bytes_with_crc(body, entry.size, scratch, progress);
    if (read_stored_crc(body) != computed) {
      throw ArchiveError(ArchiveErrorKind::damaged, "CRC mismatch in '" + entry.name + "': archive is damaged.",
                         ArchiveErrorFacts::at_entry(entry.name, ArchiveSubject::content_mismatch));
    }
    return;
  }
  // A filtered entry's data is chunked, so its stored size does not tell how many bytes to pass;
  // ChunkReader consumes chunks to their end instead.
  try {
    ChunkReader chunks(body);
    chunks.skip_to_end();
    // The CRC covers the unfiltered content, which is not rebuilt when skipping.
    read_le<std::uint32_t>(body);
  } catch (const IoError& error) {
    throw map_io_error(error, kReading);
  }
}

void verify_end_of_archive(ByteReader& body) {
  std::array<std::uint8_t, 1> extra{};
  try {
    // One byte is tried: any byte is damage, and a read of zero lets the layers below reach their
    // end and make their own final checks.
    if (body.read(extra) != 0) throw damaged("Archive is damaged (data after the end record).");
  } catch (const IoError& error) {
    throw map_io_error(error, "Verifying end of archive");
  }
}

}  // namespace dorvex
