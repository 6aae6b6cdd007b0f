// Hostile archive bodies. The first byte picks one of three valid bodies (stored, one zstd stream, LZMA2 and
// zstd blocks); the rest of the input damages it: triples of (offset low, offset high, xor value), and a
// final odd byte cuts the body at that offset. Reading must end in an ArchiveError, never out of bounds.
#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "archive/container.h"
#include "archive/record_reader.h"
#include "dorvex/archive_error.h"
#include "dorvex/archive_progress.h"
#include "dorvex/io_error.h"
#include "engine/block_reader.h"
#include "engine/body_writer.h"
#include "util/crc32.h"

namespace {

using namespace dorvex;

void write_records(ByteWriter& body, std::uint8_t seed) {
  write_record_header(body, RecordType::folder, "docs", 1, kModeFolder, std::nullopt);
  std::vector<std::uint8_t> content(3000);
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * seed % 251);
  write_record_header(body, RecordType::file, "docs/a.bin", 1, kModeFile, content.size());
  body.write(content);
  Crc32 crc;
  crc.update(content);
  write_u32(body, crc.value());
  write_end_record(body, 2);
}

std::vector<std::uint8_t> valid_body(BodyMethod method) {
  VectorWriter out;
  BodyWriter body(out, method, 3);
  if (method == BodyMethod::engine_blocks) body.start_block(EngineSpec::lzma2(1 << 16, 3, 0, 2), 1);
  write_records(body, 7);
  body.finish();
  return out.take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::vector<std::uint8_t> kBodies[3] = {valid_body(BodyMethod::stored),
                                                       valid_body(BodyMethod::zstd_stream),
                                                       valid_body(BodyMethod::engine_blocks)};
  const auto method = static_cast<BodyMethod>(data[0] % 3);
  std::vector<std::uint8_t> body = kBodies[data[0] % 3];
  std::size_t i = 1;
  for (; i + 3 <= size; i += 3) body[(data[i] | data[i + 1] << 8) % body.size()] ^= data[i + 2];
  if (i < size && (data[i] & 1) != 0) body.resize(data[i] * body.size() / 256);
  SpanReader source(body);
  try {
    BlockReader reader(method, source);
    std::vector<std::uint8_t> scratch(65536);
    ArchiveProgress progress;
    for (;;) {
      const ArchiveRecord record = read_next_record(reader);
      if (std::holds_alternative<EndMarker>(record)) break;
      const EntryRecord& entry = std::get<EntryRecord>(record);
      if (!entry.no_data) skip_entry_data(reader, entry, scratch, progress);
    }
    verify_end_of_archive(reader);
  } catch (const ArchiveError&) {
    // refused as it should be
  }
  return 0;
}
