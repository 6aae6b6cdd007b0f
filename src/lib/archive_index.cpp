/*
 * Builds the page's listing of an archive: dorvex::list_archive calls back once per record, and
 * each record becomes a JSON entry while running totals are checked against IndexBounds. The
 * totals count stored name bytes and an estimate of reply bytes (json_string_bytes of the trimmed
 * name plus a fixed per-entry allowance). The first record that would pass any bound throws
 * index_too_large. After the walk, the listing's encrypted flag and method_text's description of
 * its compression are added beside the entries.
 */
#include "lib/archive_index.h"

#include "lib/command_error.h"

namespace qv {
namespace {

using Compression = dorvex::BlockCompression;

constexpr std::uint32_t kMiB = 1048576;
// What an entry takes in the reply besides its name, at most: {"name":,"isDir":false,"size":<20 digits>,
// "mtime":<a double>},
constexpr std::uint64_t kEntryReplyBytes = 96;

// The stored name as the page shows it: every trailing "/" removed.
std::string page_entry_name(std::string_view stored_name) {
  while (!stored_name.empty() && stored_name.back() == '/') stored_name.remove_suffix(1);
  return std::string(stored_name);
}

std::string method_text(const dorvex::ArchiveListing& listing) {
  switch (listing.method) {
    case dorvex::BodyMethod::stored: return "store";
    case dorvex::BodyMethod::zstd_stream: return "zstd";
    case dorvex::BodyMethod::engine_blocks: break;
  }
  // An engine-block archive with no block list reads as "max"; otherwise the labels are joined
  // with " + ", as in "zstd 19 + LZMA2, 64 MiB dictionary".
  if (listing.blocks.empty()) return "max";
  std::string text = engine_block_label(listing.blocks.front());
  for (std::size_t i = 1; i < listing.blocks.size(); ++i) text += " + " + engine_block_label(listing.blocks[i]);
  return text;
}

}  // namespace

std::string engine_block_label(const Compression& block) {
  switch (block.engine) {
    case Compression::Engine::zstd: return "zstd " + std::to_string(block.level);
    // Sizes are truncated to whole MiB by integer division, so a 1.5 MiB dictionary shows as 1.
    case Compression::Engine::lzma2: return "LZMA2, " + std::to_string(block.size / kMiB) + " MiB dictionary";
    case Compression::Engine::ppmd:
      return "PPMd order " + std::to_string(block.order) + ", " + std::to_string(block.size / kMiB) + " MiB";
  }
  // Reached only for an engine value outside the three listed.
  return {};
}

std::uint64_t json_string_bytes(std::string_view text) {
  // Starts at 2 for the quotes. The seven short escapes take 2 bytes, other bytes below 0x20 take
  // 6, and everything else takes 1, so a\nb costs 2+1+2+1 = 6.
  std::uint64_t bytes = 2;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool short_escape = c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t';
    bytes += short_escape ? 2 : byte < 0x20 ? 6 : 1;
  }
  return bytes;
}

double entry_time_ms(std::uint64_t recorded_seconds) {
  // The unsigned seconds are read as signed, so values beyond the int64 range come out negative
  // and give 0, as zero itself does.
  const auto seconds = static_cast<std::int64_t>(recorded_seconds);
  return seconds > 0 ? static_cast<double>(seconds) * 1000.0 : 0.0;
}

Json archive_index(const dorvex::ArchiveOptions& options, dorvex::Console& console) {
  Json entries = Json::array();
  const IndexBounds bounds;
  std::uint64_t name_bytes = 0;
  std::uint64_t reply_bytes = 0;
  const dorvex::ArchiveListing listing = dorvex::list_archive(options, console, [&](const dorvex::ListedEntry& entry) {
    const std::string name = page_entry_name(entry.name);
    name_bytes += entry.name.size();
    reply_bytes += json_string_bytes(name) + kEntryReplyBytes;
    // The entry count is checked before the push, so exactly bounds.entries records fit;
    // name_bytes counts the stored name with its slashes, reply_bytes the trimmed one.
    if (entries.size() == bounds.entries || name_bytes > bounds.name_bytes || reply_bytes > bounds.reply_bytes) {
      throw CommandError(Failure(FailureKind::index_too_large));
    }
    Json item = Json::object();
    item["name"] = name;
    item["isDir"] = entry.is_folder;
    item["size"] = entry.size;
    item["mtime"] = entry_time_ms(entry.mtime);
    entries.push_back(std::move(item));
  });
  Json index = Json::object();
  index["entries"] = std::move(entries);
  index["encrypted"] = listing.encrypted;
  index["method"] = method_text(listing);
  return index;
}

}  // namespace qv
