// The Deflate segment list: a file stored as literal runs between its Deflate streams and, for each stream
// that pays, its plain text and reconstruction record. The writer side builds and verifies lists in memory;
// the reader side rebuilds the file's exact bytes. Stateless; each call works on its own data and thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "block_hook.h"
#include "dorvex/io_error.h"
#include "recomp/deflate_container.h"
#include "util/byte_stream.h"
#include "vellomar_input.h"

namespace dorvex {

enum class DeflateSegmentType : std::uint8_t { literal_run = 0, deflate_stream = 1, end = 255 };

// Filter class and method of a recompressed entry's FilterHeader; method 1 was an older, refused format.
inline constexpr std::uint8_t deflate_filter_class = 3;
inline constexpr std::uint8_t deflate_filter_method = 2;
inline constexpr std::uint8_t deflate_filter_method_old = 1;

// Limits a reader enforces on one stream segment.
inline constexpr std::uint64_t max_segment_plain_length = 0x20000000;
inline constexpr std::uint32_t max_segment_record_length = 0x4000000;

// A stream the list keeps: where it lies in the file, the plain text it inflates to and its record.
struct KeptStream {
  std::uint64_t offset = 0;
  std::uint64_t consumed = 0;  // Deflate bytes it replaces
  deflate_rebuild::PlainText plain;
  std::vector<std::uint8_t> record;
};

// A file's segment list, held as its parts rather than as one encoded copy, so that each plain text is in
// memory once: the file's bytes between the kept streams become the literal runs when the list is written.
struct RecompressedFile {
  std::span<const std::uint8_t> file;  // the file's data, not owned: it must outlive the list
  std::vector<KeptStream> streams;     // in file order, at least 1
  std::uint64_t compressed_total = 0;  // Deflate bytes replaced
  std::uint64_t plain_total = 0;
  std::uint32_t stream_count = 0;  // at least 1

  // Bytes of the encoded list.
  std::uint64_t list_size() const;
  // The encoded list: literal runs of at least one byte between the streams, the stream segments and the end
  // marker, written piece by piece.
  void write_list(ByteWriter& out) const;
};

// The plain text that the segment list of a file of `file_size` bytes may hold: four times the file, but at
// least 256 MiB, so that documents and tarballs recompress whole while a small stream that inflates to
// gigabytes cannot take memory without bound. A single stream is further held to max_segment_plain_length.
std::uint64_t plain_text_budget(std::uint64_t file_size);

// The segment list of `data` (the whole file), or nothing when no stream pays. A stream is kept whole when it
// is at least 64 bytes long and its record at most half that. A stream that would take the list past the
// plain-text budget (or past the limit of one stream) stays in a literal run, and the text it inflated to
// until then counts against the budget, so later streams are tried only while some is left. The analysis of
// one candidate at a time is in memory beside the kept plain texts. `between_steps` (a job's checkpoint, which
// may throw to stop the work) is called between candidates and after each block of their analysis.
std::optional<RecompressedFile> recompress_deflate_streams(std::span<const std::uint8_t> data, DeflateContainer kind,
                                                           const deflate_rebuild::BlockHook& between_steps = {});

// `result` when its list rebuilds exactly `file_length` bytes with CRC-32 `file_crc`, else nothing. The rebuilt
// bytes are checked as they come and never held; `between_steps` is called after each rebuilt block.
std::optional<RecompressedFile> verify_deflate_segments(RecompressedFile result, std::uint64_t file_length,
                                                        std::uint32_t file_crc,
                                                        const deflate_rebuild::BlockHook& between_steps = {});

// Fills its buffer completely from the list's source or throws (the end of the source is UnexpectedEof).
using SegmentSource = std::function<void(std::span<std::uint8_t>)>;

// Reads a list from `source` and writes the file's `size` bytes to `out`. Damage throws IoError InvalidData
// with the reader's messages; the caller checks the CRC.
void rebuild_deflate_segments(const SegmentSource& source, ByteWriter& out, std::uint64_t size);

// Refuses a FilterHeader of class 3 that is not the current Deflate segment format.
void check_deflate_filter(std::uint8_t method_id, std::span<const std::uint8_t> parameters);

// "Deflate data has the wrong length", shared by the readers of segment lists.
IoError deflate_length_error();

}  // namespace dorvex
