// What the page's own walks over an archive's records share (the listing and the reading of one entry).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "util/byte_stream.h"

namespace qv {

// One work buffer per walk, for plain data and skipping.
inline constexpr std::size_t kArchiveScratchSize = 262144;

// The stored name as the page shows it: every trailing "/" removed.
std::string page_entry_name(std::string stored_name);

// The CRC-32 stored after an entry's data; read errors as dorvex::ArchiveError ("Reading archive").
std::uint32_t read_stored_crc(dorvex::ByteReader& body);

}  // namespace qv
