// Recognises files full of Deflate data (ZIP and office files, PDF, gzip) and finds the offsets at which a
// raw Deflate stream may begin. Never fails: unreadable or unusual files are simply not candidates.
// Stateless; safe on any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "media/seekable_file.h"

namespace dorvex {

enum class DeflateContainer : std::uint8_t { zip = 0, pdf = 1, gzip = 2, none = 255 };

// Files below 1 KiB or above 512 MiB are never tried.
inline constexpr std::uint64_t min_recompressed_file = 1024;
inline constexpr std::uint64_t max_recompressed_file = 0x20000000;

// Reads the first 8 bytes of `file` (of `size` bytes) and leaves it positioned at its start.
DeflateContainer detect_deflate_container(SeekableFile& file, std::uint64_t size);

// "ZIP", "PDF" or "GZIP", as the writer's status line names the kind.
std::string_view deflate_container_name(DeflateContainer kind);

// Offsets into `data` in ascending order. Candidates only: the analysis decides where each stream ends.
std::vector<std::uint64_t> find_deflate_streams(std::span<const std::uint8_t> data, DeflateContainer kind);

}  // namespace dorvex
