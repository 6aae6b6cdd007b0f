/*
 * Checks the media filters through their public functions: the PCM plane shuffle with optional
 * per-channel delta, conversion between PCM bytes and per-channel int64 samples, and the image
 * colour transform with median-edge prediction. Hand-computed goldens pin exact byte layouts,
 * while seeded std::mt19937 inputs drive round trips that pair each encoder with its decoder.
 * Shuffling and unshuffling each carry a DeltaState that must be threaded through consecutive
 * chunks in the same order on both sides. Both functions append to their output rather than
 * replacing it.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "media/image_filter.h"
#include "media/pcm_samples.h"
#include "media/pcm_shuffle.h"

namespace dorvex {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each byte is the low 8 bits of one generator output, so a given seed always yields the same
// buffer.
Bytes random_bytes(std::size_t count, std::mt19937& random) {
  Bytes bytes(count);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// Starts from a zeroed DeltaState and an empty output on each call, so every golden is shuffled as
// a first chunk with no carried history.
Bytes shuffle(const Bytes& pcm, const PcmFormat& format, bool delta) {
  DeltaState state{};
  Bytes planes;
  shuffle_pcm(pcm, format, delta, state, planes);
  return planes;
}

TEST(PcmShuffle, Goldens) {
  const PcmFormat mono8{1, 8, false, false};
  const Bytes bytes{1, 200, 3, 0x80};
  EXPECT_EQ(shuffle(bytes, mono8, false), bytes);  // one plane: the identity
  // With delta, the first 0x80 is its difference from the zeroed state, and each later repeat
  // differs from its predecessor by 0.
  EXPECT_EQ(shuffle(Bytes(5, 0x80), mono8, true), (Bytes{0x80, 0, 0, 0, 0}));

  // two 16-bit stereo frames: planes L low, L high, R low, R high
  const PcmFormat le16{2, 16, false, true};
  const Bytes frames{0x01, 0x02, 0x03, 0x04, 0x11, 0x12, 0x13, 0x14};
  EXPECT_EQ(shuffle(frames, le16, false), (Bytes{0x01, 0x11, 0x02, 0x12, 0x03, 0x13, 0x04, 0x14}));
  const PcmFormat be16{2, 16, true, true};
  const Bytes swapped{0x02, 0x01, 0x04, 0x03, 0x12, 0x11, 0x14, 0x13};
  // Byte-swapped big-endian input yields the same planes, so planes are ordered by byte
  // significance rather than by position in memory.
  EXPECT_EQ(shuffle(swapped, be16, false), shuffle(frames, le16, false));

  // differences wrap at the sample width
  struct Wrap {
    PcmFormat format;
    Bytes pcm;
    Bytes planes;
  };
  // For 16 bits, samples 0xFFFF then 0x0000 give differences 0xFFFF and 0 - 0xFFFF = 1 modulo
  // 65536, split into low plane FF 01 and high plane FF 00. The 24-bit row gives 0x7FFFFF -
  // 0x800000 = 0xFFFFFF, and the 32-bit big-endian row gives 2 - 0xFFFFFFFF = 3.
  const Wrap wraps[] = {
      {{1, 16, false, true}, {0xFF, 0xFF, 0x00, 0x00}, {0xFF, 0x01, 0xFF, 0x00}},
      {{1, 24, false, true}, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F}, {0x00, 0xFF, 0x00, 0xFF, 0x80, 0xFF}},
      {{1, 32, true, true},
       {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x02},
       {0xFF, 0x03, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}},
  };
  // The sample width is streamed as an int so that a failure names its row.
  for (const Wrap& w : wraps) EXPECT_EQ(shuffle(w.pcm, w.format, true), w.planes) << int{w.format.bits_per_sample};
}

TEST(PcmShuffle, DeltaStateCarriesAcrossChunks) {
  std::mt19937 random(4);
  const PcmFormat format{3, 24, false, true};
  // One frame past a full chunk, so the second call sees exactly one frame and must take its
  // prediction from the state left by the first.
  const std::size_t frames = kShuffleChunkFrames + 1;
  const Bytes pcm = random_bytes(frames * format.frame_bytes(), random);
  DeltaState state{};
  Bytes first, second;
  shuffle_pcm(std::span(pcm).first(kShuffleChunkFrames * format.frame_bytes()), format, true, state, first);
  shuffle_pcm(std::span(pcm).subspan(kShuffleChunkFrames * format.frame_bytes()), format, true, state, second);
  // the lone frame of the second chunk is its difference to the first chunk's last frame
  for (unsigned channel = 0; channel < 3; ++channel) {
    std::uint32_t last = 0, now = 0;
    for (unsigned j = 0; j < 3; ++j) {
      // 9 is the frame size of three 24-bit channels, and bytes are assembled low byte first to
      // match the little-endian format.
      last |= std::uint32_t{pcm[(kShuffleChunkFrames - 1) * 9 + channel * 3 + j]} << (8 * j);
      now |= std::uint32_t{pcm[kShuffleChunkFrames * 9 + channel * 3 + j]} << (8 * j);
    }
    // Masking to 24 bits reproduces the wrap at the sample width.
    const std::uint32_t difference = (now - last) & 0xFFFFFF;
    // With a single frame each plane holds one byte, so plane channel * 3 + j sits at that same
    // index of the output.
    for (unsigned j = 0; j < 3; ++j)
      EXPECT_EQ(second[channel * 3 + j], static_cast<std::uint8_t>(difference >> (8 * j)));
  }
  DeltaState restore_state{};
  Bytes restored;
  // The decoder needs each chunk's frame count and its own state, fed in the encoder's chunk
  // order; both chunks append into restored.
  unshuffle_pcm(first, kShuffleChunkFrames, format, true, restore_state, restored);
  unshuffle_pcm(second, 1, format, true, restore_state, restored);
  EXPECT_EQ(restored, pcm);
}

TEST(PcmShuffle, RoundTripsEveryLayout) {
  std::mt19937 random(8);
  // Covers 8 channel counts × 4 widths × 2 byte orders × with and without delta, 128 layouts, each
  // with 1 to 300 frames.
  for (unsigned channels = 1; channels <= 8; ++channels) {
    for (const unsigned bits : {8u, 16u, 24u, 32u}) {
      for (const bool big_endian : {false, true}) {
        for (const bool delta : {false, true}) {
          const PcmFormat format{static_cast<std::uint8_t>(channels), static_cast<std::uint8_t>(bits), big_endian,
                                 true};
          const std::size_t frames = 1 + random() % 300;
          const Bytes pcm = random_bytes(frames * format.frame_bytes(), random);
          DeltaState state{};
          Bytes planes{0xCD};  // appended to what is there
          shuffle_pcm(pcm, format, delta, state, planes);
          // The sentinel must survive at the front, and the output must grow by exactly the input
          // size.
          ASSERT_EQ(planes.size(), pcm.size() + 1);
          ASSERT_EQ(planes.front(), 0xCD);
          planes.erase(planes.begin());
          DeltaState restore_state{};
          Bytes restored{0xAB};  // appended to what is there
          unshuffle_pcm(planes, frames, format, delta, restore_state, restored);
          ASSERT_EQ(Bytes(restored.begin() + 1, restored.end()), pcm) << channels << "x" << bits;
          // After the same frames the decoder's state must equal the encoder's, which is what
          // keeps later chunks in step.
          EXPECT_EQ(restore_state, state);
        }
      }
    }
  }
  DeltaState state{};
  Bytes out;
  // Seven bytes cannot hold two 4-byte mono frames, so the size check throws.
  EXPECT_THROW(unshuffle_pcm(Bytes(7), 2, PcmFormat{1, 32, false, true}, false, state, out), std::invalid_argument);
}

TEST(PcmSamples, Conversions) {
  struct Case {
    PcmFormat format;
    Bytes pcm;
    std::vector<std::int64_t> samples;
  };
  // An unsigned 8-bit byte is offset by 128 (0x00 to -128), while a signed one is two's complement
  // (0x80 to -128). Every row must also convert back to the same bytes.
  const Case cases[] = {
      {{1, 8, false, false}, {0x00, 0x80, 0xFF}, {-128, 0, 127}},
      {{1, 8, true, true}, {0x00, 0x80, 0xFF}, {0, -128, -1}},
      {{1, 16, false, true}, {0x00, 0x80, 0xFF, 0x7F}, {-32768, 32767}},
      {{1, 16, true, true}, {0x80, 0x00, 0x7F, 0xFF}, {-32768, 32767}},
      {{1, 24, false, true}, {0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF}, {8388607, -1}},
      {{1, 24, true, true}, {0x80, 0x00, 0x00}, {-8388608}},
      {{1, 32, false, true}, {0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F}, {INT32_MIN, INT32_MAX}},
  };
  for (const Case& c : cases) {
    auto channels = new_channel_buffers(1, 4);
    channels[0] = {99};  // emptied first
    pcm_to_samples(c.pcm, c.format, channels);
    EXPECT_EQ(channels[0], c.samples) << int{c.format.bits_per_sample};
    Bytes back;
    samples_to_pcm(channels, c.format, back);
    EXPECT_EQ(back, c.pcm) << int{c.format.bits_per_sample};
  }
  // channels interleave frame by frame
  const PcmFormat stereo{2, 16, false, true};
  auto channels = new_channel_buffers(2, 2);
  // Frames L=1, R=2 then L=3, R=4 in 16-bit little endian split into one vector per channel.
  pcm_to_samples(Bytes{1, 0, 2, 0, 3, 0, 4, 0}, stereo, channels);
  EXPECT_EQ(channels, (ChannelSamples{{1, 3}, {2, 4}}));

  Bytes out;
  // Channels of 2 and 1 samples make no whole number of frames.
  EXPECT_THROW(samples_to_pcm(ChannelSamples{{1, 2}, {3}}, stereo, out), std::invalid_argument);
  // A 12-bit width throws; only the widths listed above convert.
  EXPECT_THROW(pcm_to_samples(Bytes(4), PcmFormat{1, 12, false, true}, channels), std::invalid_argument);
}

// The third argument is compared with the other two. At or above both, the smaller is picked; at
// or below both, the larger; otherwise the sum of the first two minus the third. The 20, 10, 20
// case shows that a tie with the larger still picks the smaller.
TEST(ImageFilter, MedianEdgePredictor) {
  EXPECT_EQ(median_edge_prediction(10, 20, 15), 15);
  EXPECT_EQ(median_edge_prediction(10, 20, 25), 10);
  EXPECT_EQ(median_edge_prediction(10, 20, 5), 20);
  EXPECT_EQ(median_edge_prediction(20, 10, 20), 10);
  EXPECT_EQ(median_edge_prediction(255, 254, 0), 255);
}

TEST(ImageFilter, Goldens) {
  // one row of two 24-bit pixels and 2 padding bytes: (10, 200, 30) becomes (66, 200, 86) before prediction
  const ImageGeometry row{2, 1, 8, 24};
  // Bytes 0 and 2 of each pixel become their difference from byte 1 modulo 256: 10 - 200 = 66 and
  // 30 - 200 = 86, and the second pixel gives 78 and 106.
  const Bytes pixels{10, 200, 30, 12, 190, 40, 0xAA, 0xBB};
  // plane 0: 66, 78 -> 66, 12; plane 1: 200, 190 -> 200, 246; plane 2: 86, 106 -> 86, 20; then padding
  const Bytes filtered{66, 12, 200, 246, 86, 20, 0xAA, 0xBB};
  EXPECT_EQ(image_filter_encode(pixels, row), filtered);
  EXPECT_EQ(image_filter_decode(filtered, row), pixels);

  // a 1-pixel-wide 8-bit column is predicted from above only; 3 padding bytes per row follow the plane
  const ImageGeometry column{1, 3, 4, 8};
  const Bytes column_pixels{5, 1, 2, 3, 9, 4, 5, 6, 7, 7, 8, 9};
  // Residuals are 5, then 9 - 5 = 4, then 7 - 9 = 254 modulo 256; each row's three padding bytes
  // follow in row order.
  EXPECT_EQ(image_filter_encode(column_pixels, column), (Bytes{5, 4, 254, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // 2x2 8-bit: the last byte gets the median predictor of left 20, above 30, above-left 10 -> 30
  const ImageGeometry square{2, 2, 4, 8};
  const Bytes square_pixels{10, 30, 0, 0, 20, 35, 0, 0};
  // Above-left 10 is at or below both neighbours, so the larger, 30, is predicted and 35 - 30 = 5
  // remains. The first row and first column use left or above only.
  EXPECT_EQ(image_filter_encode(square_pixels, square), (Bytes{10, 20, 10, 5, 0, 0, 0, 0}));

  // 32-bit: the fourth byte is predicted but not colour-transformed
  const ImageGeometry wide{2, 1, 8, 32};
  // Byte 0 becomes 1 - 2 = 255 and byte 2 becomes 3 - 2 = 1 in both pixels, while byte 3 keeps
  // only the left prediction, 104 - 100 = 4.
  EXPECT_EQ(image_filter_encode(Bytes{1, 2, 3, 100, 1, 2, 3, 104}, wide), (Bytes{255, 0, 2, 0, 1, 0, 100, 4}));
}

TEST(ImageFilter, RoundTripsAnyPixelsAndPadding) {
  std::mt19937 random(6);
  // Strides exceed width × pixel bytes by 0 to 4 bytes, covering rows with and without padding at
  // all three depths.
  const ImageGeometry geometries[] = {{1, 1, 4, 24},    {3, 5, 12, 24},    {1, 7, 4, 8}, {9, 1, 12, 8},
                                      {17, 13, 68, 32}, {33, 20, 100, 24}, {5, 4, 9, 8}};
  for (const ImageGeometry& g : geometries) {
    const Bytes pixels = random_bytes(std::size_t{g.height} * g.row_stride, random);
    const Bytes filtered = image_filter_encode(pixels, g);
    ASSERT_EQ(filtered.size(), pixels.size());
    // padding bytes travel unchanged after the planes
    const std::size_t planes = std::size_t{g.width} * g.height * g.pixel_bytes();
    const std::size_t row_padding = g.row_stride - g.width * g.pixel_bytes();
    for (std::size_t y = 0; y < g.height; ++y) {
      for (std::size_t i = 0; i < row_padding; ++i) {
        // Row y's padding sits after all plane bytes, at row_padding bytes per row, in row order.
        EXPECT_EQ(filtered[planes + y * row_padding + i], pixels[y * g.row_stride + g.width * g.pixel_bytes() + i]);
      }
    }
    EXPECT_EQ(image_filter_decode(filtered, g), pixels) << g.width << "x" << g.height;
  }
}

TEST(ImageFilter, RefusesBuffersThatDoNotMatch) {
  // Two rows of stride 6 need 12 bytes, one more than given.
  EXPECT_THROW(image_filter_encode(Bytes(11), ImageGeometry{2, 2, 6, 24}), std::invalid_argument);
  // Eight bytes do match two rows of stride 4, yet a 4-byte stride is shorter than two 3-byte
  // pixels.
  EXPECT_THROW(image_filter_decode(Bytes(8), ImageGeometry{2, 2, 4, 24}), std::invalid_argument);
  // A 32-bit image gets four planes, one per pixel byte, each zeroed and sized width × height = 6.
  EXPECT_EQ(new_plane_buffers(ImageGeometry{3, 2, 12, 32}), std::vector<Bytes>(4, Bytes(6, 0)));
}

}  // namespace
}  // namespace dorvex
