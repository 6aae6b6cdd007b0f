/*
 * Reads one named entry of an archive into memory. read_entry walks the records in order, skipping
 * the data of each entry before the match, and passes the match to restore. restore writes its
 * content through a CrcWriter into a CappedMemory and then checks the stored CRC. A record that is
 * not an entry, reached before any match, means the name is absent.
 */
#include "dorvex/read_archive.h"

#include <algorithm>
#include <optional>

#include "archive/archive_reader.h"
#include "archive/entry_content.h"
#include "archive/record_reader.h"
#include "archive/safe_entry_path.h"
#include "util/error_mapping.h"

namespace dorvex {
namespace {

// Keeps the first `limit` bytes written and drops the rest; grows only as content arrives.
class CappedMemory final : public ByteWriter {
 public:
  explicit CappedMemory(std::uint64_t limit) : limit_(limit) {}
  void write(std::span<const std::uint8_t> bytes) override {
    // taken never exceeds room, so kept_ never grows past limit_ and room cannot go below zero;
    // CrcWriter folds every byte into its CRC, including those dropped here, so the check still
    // covers all of them.
    const std::uint64_t room = limit_ - kept_.size();
    const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(room, bytes.size()));
    kept_.insert(kept_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
  }
  std::vector<std::uint8_t> take() { return std::move(kept_); }

 private:
  std::uint64_t limit_;
  std::vector<std::uint8_t> kept_;
};

std::vector<std::uint8_t> restore(ByteReader& body, const EntryRecord& entry, std::uint64_t limit,
                                  std::span<std::uint8_t> scratch, ArchiveProgress& progress) {
  CappedMemory memory(limit);
  CrcWriter out(memory, progress);
  write_entry_content(body, entry, out, scratch);
  // The stored CRC follows the content, so it is read only after write_entry_content has consumed
  // all of it.
  if (read_stored_crc(body) != out.crc()) {
    throw ArchiveError(ArchiveErrorKind::damaged, "CRC mismatch in '" + entry.name + "': the archive is damaged.",
                       ArchiveErrorFacts::at_entry(entry.name, ArchiveSubject::content_mismatch));
  }
  return memory.take();
}

}  // namespace

std::vector<std::uint8_t> read_entry(const ArchiveOptions& options, const std::string& name, std::uint64_t limit,
                                     std::uint64_t most, Console& console) {
  const std::unique_ptr<ArchiveReader> reader = open_archive(options, console);
  BlockReader& body = reader->body();
  ArchiveProgress& progress = reader->progress();
  std::vector<std::uint8_t> scratch(kCancelStep);
  // a name that ends in "/" names a folder, which is never read
  const std::optional<std::string> wanted =
      name.ends_with('/') ? std::nullopt : std::optional(entry_path_name(name));
  for (;;) {
    progress.checkpoint();
    const ArchiveRecord record = read_next_record(body);
    const auto* entry = std::get_if<EntryRecord>(&record);
    if (entry == nullptr) throw ArchiveError(ArchiveErrorKind::nothing_matched, "'" + name + "' is not in the archive.");
    // Records marked no_data are passed over with nothing to skip.
    if (entry->no_data) continue;
    if (entry_path_name(entry->name) == wanted) {
      // Example: limit 1,000, most 10,000 and size 50,000 give 1,000, so the read goes on; with
      // limit 20,000 the minimum is 20,000 and it throws.
      if (std::min(limit, entry->size) > most) {
        ArchiveErrorFacts facts = ArchiveErrorFacts::at_entry(entry->name, ArchiveSubject::too_large_to_hold);
        facts.size = entry->size;
        throw ArchiveError(ArchiveErrorKind::general,
                           "'" + entry->name + "' is too large to read into memory (" + std::to_string(entry->size) +
                               " bytes, at most " + std::to_string(most) + ").",
                           std::move(facts));
      }
      // a filter that restores more than the entry's size is damage found at the end; memory never holds more
      return at_entry(entry->name, [&] { return restore(body, *entry, std::min(limit, most), scratch, progress); });
    }
    // Skipping each non-matching entry's data lines the body up with the next record header.
    at_entry(entry->name, [&] { skip_entry_data(body, *entry, scratch, progress); });
  }
}

}  // namespace dorvex
