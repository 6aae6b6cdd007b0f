// One entry's content, restored from a .dvx archive into memory for the page. The whole entry is always
// restored and checked against its CRC-32; only the first `limit` bytes are kept. Runs on the calling thread;
// passes the checkpoint of the options' progress before each record and every 256 KiB of restored content.
// Throws dorvex::ArchiveError.
#pragma once

#include <cstdint>
#include <string>

#include "archive/archive_options.h"
#include "lib/reply.h"
#include "util/console.h"

namespace qv {

// `name` is compared byte for byte with each stored name, both as the page shows them (dorvex::entry_path_name:
// "./a", "a//b" and "/a" are "a", "a/b" and "a"); folders, and a name ending in "/", never match.
Bytes read_archive_entry(const dorvex::ArchiveOptions& options, const std::string& name, std::uint64_t limit,
                         dorvex::Console& console);

}  // namespace qv
