// Small files full of Deflate data for the recompression tests: raw streams made by zlib and the ZIP, gzip
// and PDF wrappings around them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace dorvex::testing {

// Text-like bytes with near repeats that deflate to about a third, deterministic for a seed.
std::vector<std::uint8_t> deflate_sample_text(std::size_t size, std::uint32_t seed);

// Paragraphs of sample text in the markup of an office document's main part, which deflate to about a tenth.
std::vector<std::uint8_t> document_markup(std::size_t size, std::uint32_t seed);

// A raw Deflate stream of `plain` made by zlib at `level`.
std::vector<std::uint8_t> raw_deflate(std::span<const std::uint8_t> plain, int level = 6);

// One gzip member: header with the flag byte `flags` (0x04 extra, 0x08 name, 0x10 comment, 0x02 header CRC),
// the stream and the trailer.
std::vector<std::uint8_t> gzip_member(std::span<const std::uint8_t> plain, std::uint8_t flags = 0, int level = 6);

// A gzip member of `size` zero bytes in run-length matches (about a thousand to one), made piece by piece so
// that the zeros are never in memory at once.
std::vector<std::uint8_t> gzip_of_zeros(std::uint64_t size);

// A ZIP file whose local headers hold the given streams (method 8), with a central directory behind.
std::vector<std::uint8_t> zip_with_streams(const std::vector<std::vector<std::uint8_t>>& plains);

// A PDF-like file with one object whose "stream" keyword is followed by `line_end` and a zlib stream.
std::vector<std::uint8_t> pdf_with_stream(std::span<const std::uint8_t> plain, std::string_view line_end);

void append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes);
void append(std::vector<std::uint8_t>& out, std::string_view text);

}  // namespace dorvex::testing
