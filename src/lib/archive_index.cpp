#include "lib/archive_index.h"

#include "archive/archive_progress.h"
#include "archive/archive_reader.h"
#include "archive/container.h"
#include "archive/record_reader.h"
#include "lib/archive_walk.h"
#include "lib/command_error.h"
#include "util/archive_error.h"

namespace qv {
namespace {

using dorvex::ArchiveError;
using dorvex::ArchiveErrorKind;

constexpr std::uint32_t kMiB = 1048576;
// What an entry takes in the reply besides its name, at most: {"name":,"isDir":false,"size":<20 digits>,
// "mtime":<a double>},
constexpr std::uint64_t kEntryReplyBytes = 96;

// Plain data are checked against their CRC-32; a filtered entry's CRC covers content that is not rebuilt here.
void pass_over_data(dorvex::ByteReader& body, const dorvex::EntryRecord& entry, std::span<std::uint8_t> scratch,
                    dorvex::ArchiveProgress& progress) {
  if (entry.no_data) return;
  if (entry.filter) {
    dorvex::skip_entry_data(body, entry, scratch, progress);
    return;
  }
  const std::uint32_t crc = dorvex::skip_bytes_with_crc(body, entry.size, scratch, progress);
  if (read_stored_crc(body) != crc) {
    throw ArchiveError(ArchiveErrorKind::damaged, "CRC mismatch in '" + entry.name + "': the archive is damaged.",
                       dorvex::ArchiveErrorFacts::at_entry(entry.name, dorvex::ArchiveSubject::content_mismatch));
  }
}

// Collects one label per engine block that begins at an entry's record.
class BlockLabels {
 public:
  void note(const dorvex::BlockReader& body) {
    const std::uint32_t started = body.blocks_started();
    if (started == seen_) return;
    seen_ = started;
    const dorvex::EngineSpec block = body.current_block();
    if (block.engine() != dorvex::Engine::continue_block) labels_.push_back(engine_block_label(block));
  }
  std::string joined() const {
    if (labels_.empty()) return "max";
    std::string text = labels_.front();
    for (std::size_t i = 1; i < labels_.size(); ++i) text += " + " + labels_[i];
    return text;
  }

 private:
  std::uint32_t seen_ = 0;
  std::vector<std::string> labels_;
};

std::string method_text(dorvex::BodyMethod method, const BlockLabels& labels) {
  switch (method) {
    case dorvex::BodyMethod::stored: return "store";
    case dorvex::BodyMethod::zstd_stream: return "zstd";
    case dorvex::BodyMethod::engine_blocks: return labels.joined();
  }
  return labels.joined();
}

}  // namespace

std::string engine_block_label(dorvex::EngineSpec spec) {
  switch (spec.engine()) {
    case dorvex::Engine::zstd: return "zstd " + std::to_string(spec.level());
    case dorvex::Engine::lzma2: return "LZMA2, " + std::to_string(spec.size() / kMiB) + " MiB dictionary";
    case dorvex::Engine::ppmd:
      return "PPMd order " + std::to_string(spec.parameter1()) + ", " + std::to_string(spec.size() / kMiB) + " MiB";
    case dorvex::Engine::continue_block: break;
  }
  return {};
}

std::uint64_t json_string_bytes(std::string_view text) {
  std::uint64_t bytes = 2;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool short_escape = c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t';
    bytes += short_escape ? 2 : byte < 0x20 ? 6 : 1;
  }
  return bytes;
}

double entry_time_ms(std::uint64_t recorded_seconds) {
  const auto seconds = static_cast<std::int64_t>(recorded_seconds);
  return seconds > 0 ? static_cast<double>(seconds) * 1000.0 : 0.0;
}

Json archive_index(const dorvex::ArchiveOptions& options, dorvex::Console& console) {
  const std::unique_ptr<dorvex::ArchiveReader> reader = dorvex::open_archive(options, console);
  dorvex::ArchiveProgress& progress = reader->progress();
  progress.checkpoint();
  dorvex::BlockReader& body = reader->body();
  const bool in_blocks = reader->body_method() == dorvex::BodyMethod::engine_blocks;
  std::vector<std::uint8_t> scratch(kArchiveScratchSize);
  BlockLabels labels;
  Json entries = Json::array();
  const IndexBounds bounds;
  std::uint64_t name_bytes = 0;
  std::uint64_t reply_bytes = 0;
  for (;;) {
    const dorvex::ArchiveRecord record = dorvex::read_next_record(body);
    const auto* entry = std::get_if<dorvex::EntryRecord>(&record);
    if (entry == nullptr) {
      dorvex::verify_end_of_archive(body);
      break;
    }
    const std::string name = page_entry_name(entry->name);
    name_bytes += entry->name.size();
    reply_bytes += json_string_bytes(name) + kEntryReplyBytes;
    if (entries.size() == bounds.entries || name_bytes > bounds.name_bytes || reply_bytes > bounds.reply_bytes) {
      throw CommandError(Failure(FailureKind::index_too_large));
    }
    if (in_blocks) labels.note(body);
    dorvex::at_entry(entry->name, [&] { pass_over_data(body, *entry, scratch, progress); });
    Json item = Json::object();
    item["name"] = name;
    item["isDir"] = entry->no_data;
    item["size"] = entry->size;
    item["mtime"] = entry_time_ms(entry->mtime);
    entries.push_back(std::move(item));
    progress.checkpoint();
  }
  Json index = Json::object();
  index["entries"] = std::move(entries);
  index["encrypted"] = (reader->header_flags() & dorvex::kFlagEncrypted) != 0;
  index["method"] = method_text(reader->body_method(), labels);
  return index;
}

}  // namespace qv
