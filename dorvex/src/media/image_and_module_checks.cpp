// The BMP check and the ProTracker-style MOD check.
#include <algorithm>
#include <array>
#include <string_view>

#include "media/byte_fields.h"
#include "media/detect_steps.h"

namespace dorvex {
namespace {

constexpr std::uint64_t kLargestRowBits = 34359738336;
constexpr std::uint64_t kSmallestPixelArray = 4096;
constexpr std::uint64_t kLargestPixelArray = 268435456;
constexpr std::uint64_t kSmallestSampleData = 4096;

struct ModuleSignature {
  std::string_view tag;
  unsigned channels;
};

constexpr ModuleSignature kModuleSignatures[] = {
    {"M.K.", 4}, {"M!K!", 4}, {"4CHN", 4}, {"6CHN", 6}, {"8CHN", 8}, {"CD81", 8}, {"OCTA", 8}, {"FLT4", 4}, {"FLT8", 8},
};

}  // namespace

MediaInfo check_bmp(SeekableFile& file, std::uint64_t size) {
  // The 14-byte file header and the 40-byte info header; the offsets below count from the file's
  // start.
  std::array<std::uint8_t, 54> header{};
  if (!read_exact_at(file, 0, header)) return NoMedia{};
  const std::uint64_t pixel_offset = field_le(header, 10, 4);
  const std::uint64_t info_size = field_le(header, 14, 4);
  const auto width = static_cast<std::int32_t>(static_cast<std::uint32_t>(field_le(header, 18, 4)));
  const auto signed_height = static_cast<std::int32_t>(static_cast<std::uint32_t>(field_le(header, 22, 4)));
  const auto bits = static_cast<std::uint16_t>(field_le(header, 28, 2));
  const std::uint64_t compression = field_le(header, 30, 4);
  // Only uncompressed images with at least a 40-byte info header, a positive width and a non-zero
  // height pass.
  if (info_size < 40 || width <= 0 || compression != 0 || signed_height == 0) return NoMedia{};
  if (bits != 8 && bits != 24 && bits != 32) return NoMedia{};
  // a negative height marks rows stored top-down, which the filter does not care about
  const std::uint64_t height = signed_height < 0
                                   ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(signed_height))
                                   : static_cast<std::uint64_t>(signed_height);
  const std::uint64_t row_bits = std::uint64_t{bits} * static_cast<std::uint64_t>(width);
  // Rows are padded to a multiple of 4 bytes: width 3 at 24 bits is 72 bits, (72 + 31) / 32 = 3
  // words, which is a stride of 12.
  const std::uint64_t row_stride = (row_bits + 31) / 32 * 4;
  const std::uint64_t pixel_bytes = height * row_stride;
  // The pixel array, starting at the offset the header gives, must lie within the entry's size.
  if (pixel_offset + pixel_bytes > size || row_bits > kLargestRowBits) return NoMedia{};
  // Pixel arrays under 4096 bytes or over 268435456 bytes are not treated as images.
  if (pixel_bytes < kSmallestPixelArray || pixel_bytes > kLargestPixelArray) return NoMedia{};
  return ImageInfo{pixel_offset,
                   ImageGeometry{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                 static_cast<std::uint32_t>(row_stride), static_cast<std::uint8_t>(bits)},
                   MediaContainer::bmp};
}

MediaInfo check_mod(SeekableFile& file, std::uint64_t size) {
  std::array<std::uint8_t, 1084> header{};
  if (!read_exact_at(file, 0, header)) return NoMedia{};
  // The tag follows the 20-byte title, 31 sample headers of 30 bytes, the song length and restart
  // bytes, and the 128-entry order table, so it sits at 1080.
  const auto signature = std::find_if(std::begin(kModuleSignatures), std::end(kModuleSignatures),
                                      [&](const ModuleSignature& s) { return has_tag(header, 1080, s.tag); });
  if (signature == std::end(kModuleSignatures)) return NoMedia{};
  // the whole order table counts, not only the part the song length covers
  const std::uint64_t patterns = 1u + *std::max_element(header.begin() + 952, header.begin() + 1080);
  // Each pattern takes 256 bytes per channel: M.K. with a highest order entry of 5 gives 6
  // patterns and a start of 1084 + 6 * 1024 = 7228.
  const std::uint64_t start = 1084 + patterns * 256 * signature->channels;
  if (start >= size) return NoMedia{};
  std::uint64_t sample_bytes = 0;
  // Each sample header's length, 22 bytes into it, counts 2-byte words, so it is doubled; the sum
  // is then cut to what follows `start`.
  for (std::size_t sample = 0; sample < 31; ++sample) sample_bytes += 2 * field_be(header, 42 + 30 * sample, 2);
  sample_bytes = std::min(sample_bytes, size - start);
  if (sample_bytes < kSmallestSampleData) return NoMedia{};
  // All sample data is taken as one mono run of signed 8-bit values.
  return AudioInfo{start, sample_bytes, PcmFormat{1, 8, false, true}, MediaContainer::mod};
}

}  // namespace dorvex
