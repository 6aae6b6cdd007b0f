// Writes a file full of Deflate data (its whole content in memory) as one archive record: as a Deflate
// segment list when one verifies against the file, else as a plain record. Throws IoError from the body;
// `between_steps` (the job's checkpoint) is called all along the analysis and the verification, and may throw.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "archive/source_entry.h"
#include "recomp/deflate_container.h"
#include "util/byte_stream.h"

namespace dorvex {

// The number of Deflate streams replaced; 0 when the file was stored plain.
std::uint32_t write_deflate_entry(ByteWriter& body, const SourceEntry& entry, std::span<const std::uint8_t> data,
                                  DeflateContainer kind, const std::function<void()>& between_steps);

}  // namespace dorvex
