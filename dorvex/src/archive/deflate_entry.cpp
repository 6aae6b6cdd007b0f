/*
 * Stores a Deflate-bearing file either as a filtered record, whose chunk stream holds a segment
 * list checked against the file, or as a plain file record; both carry the file's original size
 * and end with the CRC-32 of its original bytes.
 */
#include "archive/deflate_entry.h"

#include <array>
#include <optional>

#include "archive/chunk_writer.h"
#include "archive/container.h"
#include "recomp/deflate_segments.h"
#include "util/crc32.h"

namespace dorvex {

std::uint32_t write_deflate_entry(ByteWriter& body, const SourceEntry& entry, std::span<const std::uint8_t> data,
                                  DeflateContainer kind, const std::function<void()>& between_steps) {
  Crc32 crc;
  crc.update(data);
  std::optional<RecompressedFile> result = recompress_deflate_streams(data, kind, between_steps);
  // A list that fails verification against the size and CRC leaves result empty, and the file
  // falls to the plain record.
  if (result) result = verify_deflate_segments(std::move(*result), data.size(), crc.value(), between_steps);
  if (!result) {
    write_record_header(body, RecordType::file, entry.name, entry.mtime, entry.mode, data.size());
    body.write(data);
    write_u32(body, crc.value());
    return 0;
  }
  write_record_header(body, RecordType::filtered_file, entry.name, entry.mtime, entry.mode, data.size());
  const std::array<std::uint8_t, 3> filter_header{deflate_filter_class, deflate_filter_method, 0};
  body.write(filter_header);
  ChunkWriter chunks(body);
  chunks.write_as_one(result->list_size(), [&](ByteWriter& out) { result->write_list(out); });
  chunks.finish();
  write_u32(body, crc.value());
  return result->stream_count;
}

}  // namespace dorvex
