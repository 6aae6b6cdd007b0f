// The listing of a .dvx archive for the page (dorvex::list_archive): every record in archive order, whether it
// is encrypted, and a description of its compression. Throws dorvex::ArchiveError, or CommandError of kind
// indexTooLarge once the listing passes its bounds: a few hundred KiB of compressed empty records can name
// millions of entries, and names of control characters take six bytes each in the reply, which would cost the
// core and the page far more than the archive's size suggests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dorvex/archive_options.h"
#include "dorvex/console.h"
#include "dorvex/read_archive.h"
#include "lib/reply.h"

namespace qv {

// What one listing may hold: entries, bytes of their stored names, and bytes of the reply that lists them (room
// for every listing within the first two whose names need few escapes).
struct IndexBounds {
  std::uint64_t entries = 1000000;
  std::uint64_t name_bytes = 128ull << 20;
  std::uint64_t reply_bytes = 256ull << 20;
};

// The bytes a name takes in the reply's JSON text, its quotes included.
std::uint64_t json_string_bytes(std::string_view text);

// {"entries": [{"name", "isDir", "size", "mtime"}...], "encrypted", "method"}
Json archive_index(const dorvex::ArchiveOptions& options, dorvex::Console& console);

// The label of one engine block: "zstd 19", "LZMA2, 64 MiB dictionary", "PPMd order 6, 16 MiB".
std::string engine_block_label(const dorvex::BlockCompression& block);

// Milliseconds since 1970 for a recorded time in seconds; 0 for times at or before 1970.
double entry_time_ms(std::uint64_t recorded_seconds);

}  // namespace qv
