/*
 * Reads one archive entry's content into memory, keeping at most a given number of bytes.
 * read_archive_entry walks the records in order and reads past the data of each entry until one's
 * normalized name matches. It then restores that entry through a CRC-computing writer into
 * CappedMemory and checks the stored CRC. A record that is no entry ends the search as
 * nothing_matched.
 */
#include "lib/archive_entry_read.h"

#include <algorithm>
#include <optional>

#include "archive/archive_progress.h"
#include "archive/archive_reader.h"
#include "archive/entry_content.h"
#include "archive/record_reader.h"
#include "archive/safe_entry_path.h"
#include "lib/archive_walk.h"
#include "util/archive_error.h"

namespace qv {
namespace {

using dorvex::ArchiveError;
using dorvex::ArchiveErrorKind;

// Keeps the first `limit` bytes written and drops the rest; grows only as content arrives.
class CappedMemory final : public dorvex::ByteWriter {
 public:
  explicit CappedMemory(std::uint64_t limit) : limit_(limit) {}
  void write(std::span<const std::uint8_t> bytes) override {
    // kept_ never grows past limit_, so room never underflows. With limit 10, 8 bytes kept and 5
    // arriving, 2 are taken and 3 dropped.
    const std::uint64_t room = limit_ - kept_.size();
    const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(room, bytes.size()));
    kept_.insert(kept_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
  }
  Bytes take() { return std::move(kept_); }

 private:
  std::uint64_t limit_;
  Bytes kept_;
};

Bytes restore(dorvex::ByteReader& body, const dorvex::EntryRecord& entry, std::uint64_t limit,
              std::span<std::uint8_t> scratch, dorvex::ArchiveProgress& progress) {
  CappedMemory memory(limit);
  dorvex::CrcWriter out(memory, progress);
  dorvex::write_entry_content(body, entry, out, scratch);
  // write_entry_content is not told of the limit, so the whole entry is read and only CappedMemory
  // drops bytes. The stored CRC is then read from where the entry ends.
  if (read_stored_crc(body) != out.crc()) {
    throw ArchiveError(ArchiveErrorKind::damaged, "CRC mismatch in '" + entry.name + "': the archive is damaged.",
                       dorvex::ArchiveErrorFacts::at_entry(entry.name, dorvex::ArchiveSubject::content_mismatch));
  }
  return memory.take();
}

}  // namespace

Bytes read_archive_entry(const dorvex::ArchiveOptions& options, const std::string& name, std::uint64_t limit,
                         dorvex::Console& console) {
  const std::unique_ptr<dorvex::ArchiveReader> reader = dorvex::open_archive(options, console);
  dorvex::BlockReader& body = reader->body();
  dorvex::ArchiveProgress& progress = reader->progress();
  std::vector<std::uint8_t> scratch(kArchiveScratchSize);
  // a name that ends in "/" names a folder, which is never read
  const std::optional<std::string> wanted =
      name.ends_with('/') ? std::nullopt : std::optional(dorvex::entry_path_name(name));
  for (;;) {
    progress.checkpoint();
    const dorvex::ArchiveRecord record = dorvex::read_next_record(body);
    const auto* entry = std::get_if<dorvex::EntryRecord>(&record);
    if (entry == nullptr) throw ArchiveError(ArchiveErrorKind::nothing_matched, "'" + name + "' is not in the archive.");
    if (entry->no_data) continue;
    // With wanted empty no name compares equal, so a folder name reads to the end and fails as not
    // in the archive.
    if (dorvex::entry_path_name(entry->name) == wanted) {
      return dorvex::at_entry(entry->name, [&] { return restore(body, *entry, limit, scratch, progress); });
    }
    // An entry that is not wanted still has its data read past, so that the next record is read
    // from where it starts.
    dorvex::at_entry(entry->name, [&] { dorvex::skip_entry_data(body, *entry, scratch, progress); });
  }
}

}  // namespace qv
