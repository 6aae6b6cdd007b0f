/*
 * Helpers for the media archive tests: read back the filter of each entry in an archive, make
 * sine-wave PCM, and build pack options with a media filter setting. stored_filters walks the
 * archive body record by record. It skips each entry's data so that the next record starts in the
 * right place, and it checks the end of the archive after the end marker.
 */
#include "support/media_archive_support.h"

#include <cmath>
#include <variant>

#include "archive/archive_reader.h"
#include "archive/record_reader.h"
#include "dorvex/read_archive.h"
#include "support/fake_console.h"
#include "support/writer_fixture.h"

namespace dorvex::testing {

std::map<std::string, std::optional<StoredFilter>> stored_filters(const std::filesystem::path& archive) {
  FakeConsole console;
  const auto reader = open_archive(reader_options(archive.string(), std::nullopt), console);
  std::vector<std::uint8_t> scratch(262144);
  std::map<std::string, std::optional<StoredFilter>> filters;
  for (;;) {
    const ArchiveRecord record = read_next_record(reader->body());
    if (std::holds_alternative<EndMarker>(record)) break;
    const EntryRecord& entry = std::get<EntryRecord>(record);
    // Entries flagged no_data are left out of the map. A repeated name keeps the filter of its
    // last entry.
    if (entry.no_data) continue;
    filters[entry.name] = entry.filter ? std::optional(StoredFilter{entry.filter->filter_class, entry.filter->method_id})
                                       : std::nullopt;
    // The data must be skipped, because the next read_next_record starts where this entry's data
    // ends.
    skip_entry_data(reader->body(), entry, scratch, reader->progress());
  }
  verify_end_of_archive(reader->body());
  return filters;
}

std::vector<std::uint8_t> sine_pcm(std::size_t frames, unsigned channels, unsigned bits, bool big_endian) {
  std::vector<std::uint8_t> pcm;
  const unsigned bytes = bits / 8;
  // The amplitude of 2^(bits-2) is a quarter of the full range: 16384 for 16-bit samples and 64
  // for 8-bit.
  const double amplitude = std::ldexp(1.0, static_cast<int>(bits) - 2);
  for (std::size_t f = 0; f < frames; ++f) {
    for (unsigned c = 0; c < channels; ++c) {
      // The phase moves 0.05 radians per frame, and channel c is shifted by c radians.
      const auto value = static_cast<std::int64_t>(amplitude * std::sin(0.05 * static_cast<double>(f) + c));
      // 8-bit WAV samples are unsigned
      const std::uint64_t stored = bits == 8 ? static_cast<std::uint64_t>(value + 128) : static_cast<std::uint64_t>(value);
      // Negative values wrap to two's complement in 64 bits, so the low bytes hold the signed
      // sample; for example, -1 at 16 bits gives FF FF. Big-endian puts the top byte first.
      for (unsigned j = 0; j < bytes; ++j) {
        const unsigned shift = 8 * (big_endian ? bytes - 1 - j : j);
        pcm.push_back(static_cast<std::uint8_t>(stored >> shift));
      }
    }
  }
  return pcm;
}

ArchiveOptions media_pack_options(const std::filesystem::path& archive, const std::vector<std::filesystem::path>& sources,
                                  std::uint8_t level, MediaFilters media_filters) {
  ArchiveOptions options = pack_options(archive, sources, level);
  options.media_filters = media_filters;
  return options;
}

}  // namespace dorvex::testing
