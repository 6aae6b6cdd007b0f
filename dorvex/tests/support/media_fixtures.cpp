/*
 * Byte-level builders for RIFF/WAVE, FORM (AIFF/AIFC), BMP and MOD test files, plus GoogleTest
 * printers for the media detection results. The chunk builders make whole chunks that wave_file
 * and form_file wrap in their container header, while wave_format, aiff_common and aiff_sound
 * supply the chunk bodies. Every field is written by append_le or append_be, so a test can set
 * sizes and offsets that disagree with the data.
 */
#include "support/media_fixtures.h"

namespace dorvex::testing {

// Writes the low `size` bytes of value, least significant first. append_be writes the same bytes
// in the opposite order.
void append_le(Bytes& out, std::uint64_t value, unsigned size) {
  for (unsigned i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void append_be(Bytes& out, std::uint64_t value, unsigned size) {
  for (unsigned i = size; i-- > 0;) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void append_text(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// size_field may differ from the body length, so a test can write a false size. The pad byte
// follows the real body length, not the field.
Bytes riff_chunk(const std::string& id, const Bytes& body, std::uint32_t size_field) {
  Bytes chunk;
  append_text(chunk, id);
  append_le(chunk, size_field, 4);
  chunk.insert(chunk.end(), body.begin(), body.end());
  if (body.size() % 2 != 0) chunk.push_back(0);
  return chunk;
}

Bytes riff_chunk(const std::string& id, const Bytes& body) {
  return riff_chunk(id, body, static_cast<std::uint32_t>(body.size()));
}

Bytes aiff_chunk(const std::string& id, const Bytes& body) {
  Bytes chunk;
  append_text(chunk, id);
  append_be(chunk, body.size(), 4);
  chunk.insert(chunk.end(), body.begin(), body.end());
  if (body.size() % 2 != 0) chunk.push_back(0);
  return chunk;
}

Bytes wave_file(const std::vector<Bytes>& chunks) {
  Bytes body;
  append_text(body, "WAVE");
  for (const Bytes& chunk : chunks) body.insert(body.end(), chunk.begin(), chunk.end());
  Bytes file;
  append_text(file, "RIFF");
  // The RIFF size counts the "WAVE" tag and all chunks, but not the eight leading bytes.
  append_le(file, body.size(), 4);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

Bytes wave_format(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, std::uint16_t sub_tag) {
  Bytes body;
  append_le(body, tag, 2);
  append_le(body, channels, 2);
  // The sample rate is fixed at 44100. Example: 2 channels of 16 bits give a byte rate of 176400
  // and a block align of 4. Integer division rounds down, so 1 channel of 12 bits gives a block
  // align of 1.
  append_le(body, 44100, 4);
  append_le(body, 44100u * channels * bits / 8, 4);
  append_le(body, channels * bits / 8, 2);
  append_le(body, bits, 2);
  if (tag == 0xFFFE) {
    // Extension: size 22, valid bits equal to bits, channel mask 0, then the sub-format
    // identifier, whose first two bytes are sub_tag.
    append_le(body, 22, 2);
    append_le(body, bits, 2);
    append_le(body, 0, 4);
    append_le(body, sub_tag, 2);
    const Bytes guid_rest{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    body.insert(body.end(), guid_rest.begin(), guid_rest.end());
  }
  return body;
}

Bytes pcm_wave(std::uint16_t channels, std::uint16_t bits, std::size_t data_bytes) {
  // Every sample byte is 0x11.
  return wave_file({riff_chunk("fmt ", wave_format(1, channels, bits)), riff_chunk("data", Bytes(data_bytes, 0x11))});
}

Bytes form_file(const std::string& form_type, const std::vector<Bytes>& chunks) {
  Bytes body;
  append_text(body, form_type);
  for (const Bytes& chunk : chunks) body.insert(body.end(), chunk.begin(), chunk.end());
  Bytes file;
  append_text(file, "FORM");
  // The FORM size counts the form type and the chunks, as in RIFF, but big-endian.
  append_be(file, body.size(), 4);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

Bytes aiff_common(std::uint16_t channels, std::uint32_t frames, std::uint16_t bits, const std::string& compression) {
  Bytes body;
  append_be(body, channels, 2);
  append_be(body, frames, 4);
  append_be(body, bits, 2);
  const Bytes rate_44100{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
  body.insert(body.end(), rate_44100.begin(), rate_44100.end());
  // A compression type adds its code and an empty name, which gives the longer AIFC chunk. The
  // type is copied as given, with no padding to four characters.
  if (!compression.empty()) {
    append_text(body, compression);
    body.push_back(0);  // empty name
    body.push_back(0);
  }
  return aiff_chunk("COMM", body);
}

Bytes aiff_sound(std::uint32_t offset, std::size_t sample_bytes) {
  // Body only; callers wrap it with aiff_chunk. The block size is zero, and `offset` bytes of 0xEE
  // come before the 0x22 samples, so the samples start offset bytes after the eight leading bytes.
  Bytes body;
  append_be(body, offset, 4);
  append_be(body, 0, 4);
  body.insert(body.end(), offset, 0xEE);
  body.insert(body.end(), sample_bytes, 0x22);
  return body;
}

Bytes bmp_file(const BmpFields& fields, std::size_t total_size) {
  Bytes file;
  append_text(file, "BM");
  // The size field holds total_size even when that is below 54.
  append_le(file, total_size, 4);
  append_le(file, 0, 4);
  append_le(file, fields.pixel_offset, 4);
  append_le(file, fields.info_size, 4);
  // Width and height are written as two's complement, so a negative height can be written.
  append_le(file, static_cast<std::uint32_t>(fields.width), 4);
  append_le(file, static_cast<std::uint32_t>(fields.height), 4);
  append_le(file, 1, 2);
  append_le(file, fields.bits, 2);
  append_le(file, fields.compression, 4);
  // Only 34 bytes are written up to here. Resizing to at least 54 zero-fills the rest of the
  // 40-byte info header, and beyond that it pads up to total_size.
  file.resize(std::max<std::size_t>(total_size, 54), 0);
  return file;
}

Bytes module_file(const std::string& signature, std::uint8_t highest_pattern, const std::vector<std::uint16_t>& words,
                  unsigned channels, std::size_t sample_bytes) {
  Bytes file(1084, 0);
  // Each sample record takes 30 bytes, and its length is a big-endian word count at offset 42 + 30
  // * i. Words past the 31st are ignored.
  for (std::size_t i = 0; i < words.size() && i < 31; ++i) {
    file[42 + 30 * i] = static_cast<std::uint8_t>(words[i] >> 8);
    file[43 + 30 * i] = static_cast<std::uint8_t>(words[i]);
  }
  file[950] = 1;                      // song length: only the first order is played
  file[952 + 100] = highest_pattern;  // beyond the song length, and still counted
  // The signature needs at least four characters.
  for (std::size_t i = 0; i < 4; ++i) file[1080 + i] = static_cast<std::uint8_t>(signature[i]);
  // Pattern data takes 256 bytes per channel for each pattern from 0 to highest_pattern. Example:
  // highest 2 with 4 channels adds 3 * 256 * 4 = 3072 bytes, and the 0x33 sample bytes follow.
  file.resize(file.size() + (highest_pattern + 1u) * 256u * channels, 0);
  file.resize(file.size() + sample_bytes, 0x33);
  return file;
}

}  // namespace dorvex::testing

namespace dorvex {

void PrintTo(const AudioInfo& audio, std::ostream* out) {
  *out << "Audio{offset " << audio.data_offset << ", frames " << audio.frame_count << ", channels "
       << unsigned{audio.format.channels} << ", bits " << unsigned{audio.format.bits_per_sample} << ", big_endian "
       << audio.format.big_endian << ", signed " << audio.format.signed_samples << ", "
       << media_container_name(audio.container) << "}";
}

void PrintTo(const ImageInfo& image, std::ostream* out) {
  *out << "Image{offset " << image.data_offset << ", " << image.geometry.width << "x" << image.geometry.height
       << ", stride " << image.geometry.row_stride << ", bits " << unsigned{image.geometry.bits_per_pixel} << "}";
}

void PrintTo(const NoMedia&, std::ostream* out) { *out << "None"; }

}  // namespace dorvex
