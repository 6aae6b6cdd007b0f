/*
 * Turns a file's Deflate streams into a segment list and back. recompress_deflate_streams analyses
 * the candidates of find_deflate_streams in order and keeps those that pay, within a plain-text
 * budget; walk_segments then drives list_size, write_list and verify_deflate_segments over the
 * same sequence of literal runs and kept streams, so the three agree on layout.
 * rebuild_deflate_segments reads the encoded list: a type byte per segment, little-endian lengths,
 * the plain text and record of each stream, and an end byte. Writer and reader apply the same
 * stream limits through check_stream_limits.
 */
#include "recomp/deflate_segments.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "stream_analysis.h"
#include "stream_processor.h"
#include "util/crc32.h"
#include "util/little_endian.h"
#include "vellomar_error.h"

namespace dorvex {
namespace {

// Streams that replace fewer Deflate bytes than this stay in literal runs.
constexpr std::uint64_t min_kept_stream = 64;
constexpr std::uint32_t analysis_max_chain = 4096;
// The reader copies a literal run through a buffer of at most this many bytes (256 KiB).
constexpr std::size_t literal_piece = 0x40000;
// Plain text and records are read in pieces, so a damaged length fails at the end of the data before it
// can ask for a large allocation.
constexpr std::size_t growth_piece = 1 << 20;

IoError invalid_data(const std::string& text) { return IoError(IoErrorKind::InvalidData, text); }

// What became of one candidate: analysed, not a stream that can be rebuilt, or a stream that goes on past the
// plain text it was allowed.
struct CandidateResult {
  // Set only when the analysis finished within the plain-text limit.
  std::optional<deflate_rebuild::StreamAnalysis> analysis;
  bool over_limit = false;
};

// `stream` runs from the candidate offset to the end of the file; the analysis finds where the
// stream ends. Exceptions other than the two caught kinds reach the caller.
CandidateResult analyse_candidate(std::span<const std::uint8_t> stream, std::uint64_t plain_limit,
                                  const deflate_rebuild::BlockHook& between_steps) {
  try {
    deflate_rebuild::StreamAnalysis analysis =
        deflate_rebuild::analyze_deflate_stream(stream, plain_limit, analysis_max_chain, between_steps);
    // A stream stopped at its limit is reported like the thrown limit error, so the caller charges
    // the limit to the budget.
    if (analysis.plain_limit_reached) return {std::nullopt, true};
    return {std::move(analysis), false};
  } catch (const deflate_rebuild::VellomarErrorInternal& error) {
    // Any other internal error marks the candidate as not rebuildable, without charging the
    // budget.
    return {std::nullopt, error.exit_code() == deflate_rebuild::ExitCode::PlainTextLimit};
  } catch (const std::logic_error&) {
    // an internal check of the analysis did not hold for this stream
  }
  // A failed internal check also leaves both fields empty: skipped, nothing charged.
  return {};
}

// Example: a 1000-byte stream pays with a 400-byte record but not with a 600-byte one. It must
// also end inside the file and have a record the reader's limit accepts.
bool pays(const deflate_rebuild::StreamAnalysis& analysis, std::uint64_t bytes_left) {
  const std::uint64_t m = analysis.consumed;
  return m >= min_kept_stream && m <= bytes_left && 2 * analysis.record.size() <= m &&
         analysis.record.size() <= max_segment_record_length;
}

template <typename T>
T read_le(const SegmentSource& source) {
  std::array<std::uint8_t, sizeof(T)> bytes{};
  // The source fills all sizeof(T) bytes or throws, so no partial value is decoded.
  source(bytes);
  return load_le<T>(bytes);
}

// Example: a length of 2.5 MiB grows the vector to 1, 2 and then 2.5 MiB, with one source call per
// piece.
std::vector<std::uint8_t> read_bytes(const SegmentSource& source, std::uint64_t length) {
  std::vector<std::uint8_t> bytes;
  while (bytes.size() < length) {
    const std::size_t start = bytes.size();
    bytes.resize(start + static_cast<std::size_t>(std::min<std::uint64_t>(growth_piece, length - start)));
    source(std::span(bytes).subspan(start));
  }
  return bytes;
}

// Rebuilds one stream into `sink`; every failure of the rebuild is the reader's InvalidData error.
void rebuild_stream(const deflate_rebuild::PlainText& plain, std::span<const std::uint8_t> record,
                    std::uint64_t bytes_left, const deflate_rebuild::DeflateSink& sink) {
  try {
    // `bytes_left` caps the rebuilt output; going past it is reported as RebuildOutputTooLong.
    deflate_rebuild::recreate_deflate_stream(plain, record, bytes_left, sink);
  } catch (const deflate_rebuild::RebuildOutputTooLong&) {
    throw invalid_data("Deflate segment is longer than the file");
  } catch (const deflate_rebuild::VellomarErrorInternal& error) {
    throw invalid_data("cannot rebuild a Deflate stream (" + error.debug_form() + ")");
  } catch (const std::logic_error&) {
    throw invalid_data("cannot rebuild a Deflate stream (damaged data)");
  }
}

void check_stream_limits(std::uint64_t plain_length, std::uint64_t record_length) {
  // Shared by verification and reading, so a list that passes verification is not refused by the
  // reader for its sizes.
  if (plain_length > max_segment_plain_length || record_length > max_segment_record_length) {
    throw invalid_data("Deflate segment exceeds the limits");
  }
}

void write_literal_run(ByteWriter& out, std::span<const std::uint8_t> bytes) {
  // Type byte, 8-byte length, then the bytes: 9 + n bytes in all, as list_size counts them.
  std::vector<std::uint8_t> head{static_cast<std::uint8_t>(DeflateSegmentType::literal_run)};
  append_le<std::uint64_t>(head, bytes.size());
  out.write(head);
  out.write(bytes);
}

void write_stream_segment(ByteWriter& out, const KeptStream& stream) {
  // Type byte, 8-byte plain length, 4-byte record length, plain text, record: 13 bytes of header.
  // The 32-bit cast holds because pays caps records at max_segment_record_length.
  std::vector<std::uint8_t> head{static_cast<std::uint8_t>(DeflateSegmentType::deflate_stream)};
  append_le<std::uint64_t>(head, stream.plain.data.size());
  append_le<std::uint32_t>(head, static_cast<std::uint32_t>(stream.record.size()));
  out.write(head);
  out.write(stream.plain.data);
  out.write(stream.record);
}

// Calls `literal` with the file's bytes before each kept stream (when there are any) and after the last one,
// and `kept` with each stream, in file order.
void walk_segments(const RecompressedFile& list, const std::function<void(std::span<const std::uint8_t>)>& literal,
                   const std::function<void(const KeptStream&)>& kept) {
  // `end` is the first byte after the last kept stream; streams must be ascending and disjoint,
  // which recompress_deflate_streams keeps by skipping candidates before `end`.
  std::uint64_t end = 0;
  for (const KeptStream& stream : list.streams) {
    // Only a gap of at least one byte becomes a literal run.
    if (stream.offset > end) literal(list.file.subspan(end, stream.offset - end));
    kept(stream);
    end = stream.offset + stream.consumed;
  }
  if (end < list.file.size()) literal(list.file.subspan(end));
}

// Counts and checksums what a verification rebuilds.
class CrcCounter final : public ByteWriter {
 public:
  void write(std::span<const std::uint8_t> bytes) override {
    crc_.update(bytes);
    length_ += bytes.size();
  }
  std::uint32_t crc() const { return crc_.value(); }
  std::uint64_t length() const { return length_; }

 private:
  Crc32 crc_;
  std::uint64_t length_ = 0;
};

}  // namespace

// Example: a 10 MiB file gets max(40 MiB, 256 MiB) = 256 MiB; a 100 MiB file gets 400 MiB.
std::uint64_t plain_text_budget(std::uint64_t file_size) {
  constexpr std::uint64_t floor = std::uint64_t{256} << 20;
  return std::max(4 * file_size, floor);
}

std::optional<RecompressedFile> recompress_deflate_streams(std::span<const std::uint8_t> data, DeflateContainer kind,
                                                           const deflate_rebuild::BlockHook& between_steps) {
  RecompressedFile result;
  result.file = data;
  const std::uint64_t budget = plain_text_budget(data.size());
  // plain text kept in the list, and what streams cut at their limit took before they were given up
  std::uint64_t plain_spent = 0;
  // The loop uses an index because gzip members append candidates while it runs.
  std::vector<std::uint64_t> candidates = find_deflate_streams(data, kind);
  std::uint64_t end = 0;
  for (std::size_t c = 0; c < candidates.size() && plain_spent < budget; ++c) {
    const std::uint64_t h = candidates[c];
    // A candidate inside an already kept stream is skipped.
    if (h < end) continue;
    deflate_rebuild::call_hook(between_steps);
    // The subtraction cannot wrap: the loop runs only while plain_spent < budget.
    const std::uint64_t plain_limit = std::min(max_segment_plain_length, budget - plain_spent);
    CandidateResult candidate = analyse_candidate(data.subspan(h), plain_limit, between_steps);
    if (candidate.over_limit) {
      // the stream stays in a literal run, and the text it inflated to counts against the budget
      plain_spent += plain_limit;
      continue;
    }
    // data.size() - h is the number of bytes from the candidate to the end of the file.
    if (!candidate.analysis || !pays(*candidate.analysis, data.size() - h)) continue;

    KeptStream kept{h, candidate.analysis->consumed, {}, std::move(candidate.analysis->record)};
    kept.plain.data = std::move(candidate.analysis->plain);
    // its blocks go before the next candidate is analysed
    candidate.analysis.reset();
    ++result.stream_count;
    result.compressed_total += kept.consumed;
    result.plain_total += kept.plain.data.size();
    plain_spent += kept.plain.data.size();
    end = h + kept.consumed;
    result.streams.push_back(std::move(kept));

    // A gzip member's 8-byte trailer may be followed by the next member.
    if (kind == DeflateContainer::gzip && end + 8 < data.size()) {
      for (const std::uint64_t next : find_deflate_streams(data.subspan(end + 8), kind)) {
        candidates.push_back(next + end + 8);
      }
    }
  }
  // A file with no kept stream yields no list.
  if (result.stream_count == 0) return std::nullopt;
  return result;
}

// Example: a 1000-byte file with one stream at 100 consuming 500 bytes, plain text 2000, record
// 50: 109 + (13 + 2050) + 409 + 1 = 2582 bytes.
std::uint64_t RecompressedFile::list_size() const {
  std::uint64_t size = 1;  // the end marker
  walk_segments(
      *this, [&](std::span<const std::uint8_t> bytes) { size += 1 + 8 + bytes.size(); },
      [&](const KeptStream& stream) { size += 1 + 8 + 4 + stream.plain.data.size() + stream.record.size(); });
  return size;
}

void RecompressedFile::write_list(ByteWriter& out) const {
  walk_segments(
      *this, [&](std::span<const std::uint8_t> bytes) { write_literal_run(out, bytes); },
      [&](const KeptStream& stream) { write_stream_segment(out, stream); });
  out.write(std::vector<std::uint8_t>{static_cast<std::uint8_t>(DeflateSegmentType::end)});
}

// `result` is taken by value and handed back, so a caller can move the list through.
std::optional<RecompressedFile> verify_deflate_segments(RecompressedFile result, std::uint64_t file_length,
                                                        std::uint32_t file_crc,
                                                        const deflate_rebuild::BlockHook& between_steps) {
  CrcCounter rebuilt;
  try {
    walk_segments(
        result,
        [&](std::span<const std::uint8_t> bytes) {
          // Checked before writing, so rebuilt.length() never passes file_length and the
          // subtractions below cannot wrap.
          if (bytes.size() > file_length - rebuilt.length()) throw invalid_data("Deflate segment is longer than the file");
          rebuilt.write(bytes);
        },
        [&](const KeptStream& stream) {
          check_stream_limits(stream.plain.data.size(), stream.record.size());
          rebuild_stream(stream.plain, stream.record, file_length - rebuilt.length(),
                         [&](std::span<const std::uint8_t> bytes) {
                           rebuilt.write(bytes);
                           deflate_rebuild::call_hook(between_steps);
                         });
        });
  } catch (const IoError&) {
    return std::nullopt;
  }
  // Equal length and CRC are both needed; a shorter rebuild has no error of its own.
  if (rebuilt.length() != file_length || rebuilt.crc() != file_crc) return std::nullopt;
  return result;
}

void rebuild_deflate_segments(const SegmentSource& source, ByteWriter& out, std::uint64_t size) {
  std::uint64_t written = 0;
  for (;;) {
    const auto type = static_cast<DeflateSegmentType>(read_le<std::uint8_t>(source));
    switch (type) {
      case DeflateSegmentType::literal_run: {
        std::uint64_t length = read_le<std::uint64_t>(source);
        // The length is checked against the bytes still owed before anything is read or allocated.
        if (length > size - written) throw invalid_data("Deflate segment is longer than the file");
        std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::uint64_t>(length, literal_piece)));
        while (length != 0) {
          const auto part =
              std::span(piece).first(static_cast<std::size_t>(std::min<std::uint64_t>(length, piece.size())));
          source(part);
          out.write(part);
          length -= part.size();
          written += part.size();
        }
        break;
      }
      case DeflateSegmentType::deflate_stream: {
        const auto plain_length = read_le<std::uint64_t>(source);
        const auto record_length = read_le<std::uint32_t>(source);
        // Limits are checked before read_bytes allocates for the plain text and record.
        check_stream_limits(plain_length, record_length);
        deflate_rebuild::PlainText plain;
        plain.data = read_bytes(source, plain_length);
        const std::vector<std::uint8_t> record = read_bytes(source, record_length);
        rebuild_stream(plain, record, size - written, [&](std::span<const std::uint8_t> bytes) {
          out.write(bytes);
          written += bytes.size();
        });
        break;
      }
      case DeflateSegmentType::end:
        // The end byte is valid only after exactly `size` bytes; an end marker that comes early
        // gives the length error.
        if (written != size) throw deflate_length_error();
        return;
      default:
        throw invalid_data("unknown Deflate segment type");
    }
  }
}

// The old method gets its own message; the current one must come without parameters.
void check_deflate_filter(std::uint8_t method_id, std::span<const std::uint8_t> parameters) {
  if (method_id == deflate_filter_method_old) {
    throw invalid_data(
        "this office/PDF file was compressed by a dorvex 1.2-1.3 test build; extract it with dorvex 1.3.1");
  }
  if (method_id != deflate_filter_method || !parameters.empty())
    throw invalid_data("invalid Deflate filter parameters");
}

IoError deflate_length_error() { return invalid_data("Deflate data has the wrong length"); }

}  // namespace dorvex
