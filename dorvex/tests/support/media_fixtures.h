// Builders of small media files byte by byte, for detection tests: RIFF/WAVE, AIFF/AIFC, BMP and MOD layouts
// with every field under the test's control.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "media/media_info.h"

namespace dorvex::testing {

using Bytes = std::vector<std::uint8_t>;

void append_le(Bytes& out, std::uint64_t value, unsigned size);
void append_be(Bytes& out, std::uint64_t value, unsigned size);
void append_text(Bytes& out, const std::string& text);

// One chunk: id, the size field as given (little- or big-endian), the body and a pad byte for odd bodies.
Bytes riff_chunk(const std::string& id, const Bytes& body, std::uint32_t size_field);
Bytes riff_chunk(const std::string& id, const Bytes& body);
Bytes aiff_chunk(const std::string& id, const Bytes& body);

// "RIFF", size, "WAVE" and the chunks.
Bytes wave_file(const std::vector<Bytes>& chunks);
// The 16-byte "fmt " body; an extensible one (tag 0xFFFE) is 40 bytes with `sub_tag` leading its sub-format.
Bytes wave_format(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, std::uint16_t sub_tag = 0);
// A plain PCM WAV with `data_bytes` bytes of samples.
Bytes pcm_wave(std::uint16_t channels, std::uint16_t bits, std::size_t data_bytes);

// "FORM", size, the form type and the chunks.
Bytes form_file(const std::string& form_type, const std::vector<Bytes>& chunks);
// The whole "COMM" chunk; a compression type makes it the AIFC form of the chunk.
Bytes aiff_common(std::uint16_t channels, std::uint32_t frames, std::uint16_t bits,
                  const std::string& compression = "");
// "SSND" body: offset and block size, `offset` filler bytes, then the samples.
Bytes aiff_sound(std::uint32_t offset, std::size_t sample_bytes);

struct BmpFields {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t info_size = 40;
  std::uint32_t pixel_offset = 54;
};
// The 54 header bytes, then zero bytes up to `total_size`.
Bytes bmp_file(const BmpFields& fields, std::size_t total_size);

// A 31-sample module with the given signature, highest pattern number and sample lengths (in words), followed by
// the patterns and `sample_bytes` bytes of samples.
Bytes module_file(const std::string& signature, std::uint8_t highest_pattern, const std::vector<std::uint16_t>& words,
                  unsigned channels, std::size_t sample_bytes);

}  // namespace dorvex::testing

namespace dorvex {
// Readable failure messages; GoogleTest finds them through the variant's alternatives.
void PrintTo(const AudioInfo& audio, std::ostream* out);
void PrintTo(const ImageInfo& image, std::ostream* out);
void PrintTo(const NoMedia& none, std::ostream* out);
}  // namespace dorvex
