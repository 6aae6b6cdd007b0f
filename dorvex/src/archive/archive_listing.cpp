/*
 * Lists an archive in one pass over its records: open_archive supplies the reader and its body,
 * and each entry record is handed to the caller's callback before its data are skipped. With
 * engine blocks, BlockNotes watches the body's block counter after each entry record and keeps the
 * compression of every block that began since the one before. The result joins the header's
 * encryption flag, the body method and those block notes.
 */
#include "dorvex/read_archive.h"

#include "archive/archive_reader.h"
#include "archive/container.h"
#include "archive/record_reader.h"
#include "engine/engine_spec.h"
#include "util/error_mapping.h"

namespace dorvex {
namespace {

// LZMA2 and PPMd carry the spec's size (PPMd also parameter1 as its order); zstd and
// continue_block both fall through to a zstd entry with the spec's level.
BlockCompression compression_of(EngineSpec spec) {
  switch (spec.engine()) {
    case Engine::lzma2: return {BlockCompression::Engine::lzma2, 0, spec.size(), 0};
    case Engine::ppmd: return {BlockCompression::Engine::ppmd, 0, spec.size(), spec.parameter1()};
    case Engine::zstd:
    case Engine::continue_block: break;
  }
  return {BlockCompression::Engine::zstd, spec.level(), 0, 0};
}

// Collects the compression of each engine block that begins at an entry's record.
class BlockNotes {
 public:
  // Acts only when blocks_started has moved since the last call, so entries sharing one block add
  // nothing. Counts 1, 1, 2 after three entries give two notes; a new block whose engine is
  // continue_block is marked seen but not listed.
  void note(const BlockReader& body) {
    const std::uint32_t started = body.blocks_started();
    if (started == seen_) return;
    seen_ = started;
    const EngineSpec block = body.current_block();
    if (block.engine() != Engine::continue_block) blocks_.push_back(compression_of(block));
  }
  std::vector<BlockCompression> take() { return std::move(blocks_); }

 private:
  // Starting at 0 makes the first block (count 1) always differ and be noted.
  std::uint32_t seen_ = 0;
  std::vector<BlockCompression> blocks_;
};

}  // namespace

ArchiveListing list_archive(const ArchiveOptions& options, Console& console,
                            const std::function<void(const ListedEntry&)>& each) {
  const std::unique_ptr<ArchiveReader> reader = open_archive(options, console);
  ArchiveProgress& progress = reader->progress();
  progress.checkpoint();
  BlockReader& body = reader->body();
  const bool in_blocks = reader->body_method() == BodyMethod::engine_blocks;
  // One kCancelStep-sized buffer, reused by every entry whose data are skipped.
  std::vector<std::uint8_t> scratch(kCancelStep);
  BlockNotes blocks;
  for (;;) {
    const ArchiveRecord record = read_next_record(body);
    const auto* entry = std::get_if<EntryRecord>(&record);
    // The first record that is not an entry ends the walk; the end of the archive is checked
    // before the listing returns.
    if (entry == nullptr) {
      verify_end_of_archive(body);
      break;
    }
    each(ListedEntry{entry->name, entry->no_data, entry->size, entry->mtime});
    // Noted after the record is read and before its data are skipped, so the block recorded is the
    // one current at the entry's record.
    if (in_blocks) blocks.note(body);
    if (!entry->no_data) at_entry(entry->name, [&] { skip_entry_data(body, *entry, scratch, progress); });
    progress.checkpoint();
  }
  return {(reader->header_flags() & kFlagEncrypted) != 0, reader->body_method(), blocks.take()};
}

}  // namespace dorvex
