// Reading a .dvx archive without extracting it: whether it is encrypted, its listing, and one entry's content
// in memory. The listing and the entry read run on the calling thread and pass the checkpoint (pause and cancel)
// of the options' progress between records and every 256 KiB of plain data; they throw ArchiveError.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/unique_fd.h"
#include "dorvex/archive_options.h"
#include "dorvex/body_method.h"
#include "dorvex/console.h"

namespace dorvex {

// Options for reading: quiet, existing files kept beside new ones, full paths; an empty password is none.
ArchiveOptions reader_options(std::string_view archive_path, std::optional<std::string_view> password);

// Whether `file` (open for reading at its start) is an encrypted .dvx archive, from its 12 header bytes alone:
// no password, no further checks. A file too short for a header or without the signature is damaged, its
// subject not_an_archive; `path` names it in the message.
bool is_encrypted_archive(UniqueFd file, const std::string& path);

// The compression of one engine block: a zstd level, an LZMA2 dictionary, or a PPMd model order and memory.
struct BlockCompression {
  enum class Engine : std::uint8_t { zstd, lzma2, ppmd };
  Engine engine = Engine::zstd;
  std::int32_t level = 0;   // zstd
  std::uint32_t size = 0;   // bytes of the LZMA2 dictionary or of the PPMd memory
  std::uint8_t order = 0;   // PPMd
};

// One entry of a listing as stored: its name ('/'-separated UTF-8, as written), whether it is a folder, its
// size and its time in seconds since 1970.
struct ListedEntry {
  std::string_view name;
  bool is_folder = false;
  std::uint64_t size = 0;
  std::uint64_t mtime = 0;
};

struct ArchiveListing {
  bool encrypted = false;
  BodyMethod method = BodyMethod::stored;
  std::vector<BlockCompression> blocks;  // with engine blocks: one for each block that begins at an entry
};

// Reads every record in archive order and checks every stored CRC-32 of plain data (a filtered entry's covers
// content that is not rebuilt here). `each` is called with every entry before its data are read; it may throw
// to end the listing.
ArchiveListing list_archive(const ArchiveOptions& options, Console& console,
                            const std::function<void(const ListedEntry&)>& each);

// The content of the entry named `name`, compared byte for byte with each stored name, both as extraction names
// them ("./a", "a//b" and "/a" are "a", "a/b" and "a"); folders, and a name ending in "/", never match, and
// a name no entry has is nothing_matched. The whole entry is always restored and checked against its CRC-32;
// only its first `limit` bytes are kept, and never more than `most`: an entry whose first `limit` bytes are
// more is refused before it is restored (general, subject too_large_to_hold).
std::vector<std::uint8_t> read_entry(const ArchiveOptions& options, const std::string& name, std::uint64_t limit,
                                     std::uint64_t most, Console& console);

}  // namespace dorvex
