/*
 * Pins the byte layout of the audio and image parameter records and the display names for
 * containers and filter methods. Multi-byte integers are written little-endian, and the audio
 * record ends with one flag byte for byte order and signedness.
 */
#include "media/media_params.h"

#include <gtest/gtest.h>

#include <vector>

namespace dorvex {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(MediaParams, AudioRecordLayout) {
  const AudioInfo audio{0x0102030405060708, 0x1122334455667788, PcmFormat{6, 24, true, true}, MediaContainer::aiff};
  const auto record = media_params_record(audio);
  // Both 64-bit values appear low byte first, then channels, bits per sample and the flag byte: 19
  // bytes, with none for the container.
  EXPECT_EQ(Bytes(record.begin(), record.end()), (Bytes{0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x88, 0x77,
                                                        0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 6, 24, 3}));
  // Big-endian sets bit 0 and signed samples set bit 1 of byte 18.
  const struct {
    bool big_endian;
    bool signed_samples;
    std::uint8_t flags;
  } flags[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 3}};
  for (const auto& f : flags) {
    const AudioInfo a{44, 1, PcmFormat{1, 8, f.big_endian, f.signed_samples}, MediaContainer::wav};
    EXPECT_EQ(media_params_record(a)[18], f.flags);
  }
}

TEST(MediaParams, ImageRecordHasTheStrideAfterTheDepth) {
  const ImageInfo image{1078, ImageGeometry{0x0201, 0x0403, 0x0A0B0C0D, 32}, MediaContainer::bmp};
  const auto record = media_params_record(image);
  // 1078 takes 8 bytes, width and height 4 bytes each, depth one byte, then the stride 4 bytes, so
  // the record order differs from the ImageGeometry field order.
  EXPECT_EQ(Bytes(record.begin(), record.end()),
            (Bytes{0x36, 0x04, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0, 0, 0x03, 0x04, 0, 0, 32, 0x0D, 0x0C, 0x0B, 0x0A}));
}

TEST(MediaParams, Names) {
  EXPECT_EQ(media_container_name(MediaContainer::wav), "WAV");
  EXPECT_EQ(media_container_name(MediaContainer::aiff), "AIFF");
  EXPECT_EQ(media_container_name(MediaContainer::mod), "MOD");
  EXPECT_EQ(media_container_name(MediaContainer::bmp), "BMP");
  EXPECT_EQ(media_method_name(FilterClass::audio, 1), "NAC");
  EXPECT_EQ(media_method_name(FilterClass::audio, 2), "Shuffle");
  EXPECT_EQ(media_method_name(FilterClass::audio, 3), "Shuf+Delta");
  EXPECT_EQ(media_method_name(FilterClass::image, 1), "MED");
  // Ids with no method, and any id under the deflate class, give an empty name.
  EXPECT_EQ(media_method_name(FilterClass::image, 2), "");
  EXPECT_EQ(media_method_name(FilterClass::audio, 4), "");
  EXPECT_EQ(media_method_name(FilterClass::deflate, 2), "");
}

}  // namespace
}  // namespace dorvex
