/*
 * Round-trips data through PpmdEncoder and PpmdDecoder using the helpers ppmd_encode_all and
 * ppmd_decode_all. It checks that any input and valid parameters decode back exactly, and that
 * encoding or decoding in pieces of any size gives the same bytes. It also checks that the decoder
 * stops at the end symbol without reading past it, and that both constructors refuse an order or
 * memory size out of range.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/ppmd/ppmd_decoder.h"
#include "engine/ppmd/ppmd_encoder.h"
#include "support/ppmd_memory_streams.h"
#include "support/ppmd_test_data.h"

namespace dorvex {
namespace {

using testing::ppmd_decode_all;
using testing::ppmd_encode_all;
using testing::varied_text;

// A fixed seed makes the bytes the same on every run; each byte keeps the low 8 bits of a 64-bit
// draw.
std::vector<std::uint8_t> random_bytes(std::size_t size, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<std::uint8_t> bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// 512 bytes, every value from 255 down to 0 twice, so each symbol is first new to the model and
// then seen again.
std::vector<std::uint8_t> every_byte_value_twice() {
  std::vector<std::uint8_t> bytes;
  for (int round = 0; round < 2; ++round) {
    for (int value = 255; value >= 0; --value) bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return bytes;
}

struct RoundTripCase {
  const char* name;
  std::vector<std::uint8_t> plain;
  PpmdParams params;
};

// The cases cover an empty input and a single byte at order 2 and 64 KiB. They include every byte
// value at the highest order 16, a long run, and random bytes that do not compress. They also use
// the smallest model, and text that overflows a 256 KiB model so it must restart.
TEST(PpmdRoundTrip, DecodesWhatItEncodes) {
  const std::vector<RoundTripCase> cases = {
      {"empty", {}, {8, 1u << 20}},
      {"one byte", {0x41}, {2, 65536}},
      {"every byte value", every_byte_value_twice(), {16, 1u << 20}},
      {"long run", std::vector<std::uint8_t>(300000, 'x'), {8, 1u << 20}},
      {"random bytes", random_bytes(200000, 7), {4, 1u << 20}},
      {"text, smallest model", varied_text(300000, 1), {16, kPpmdMinMemory}},
      {"text, order 2", varied_text(300000, 2), {2, 65536}},
      {"text, order 16, restarting", varied_text(600000, 3), {16, 256u << 10}},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> packed = ppmd_encode_all(c.params, c.plain);
    EXPECT_EQ(ppmd_decode_all(c.params, packed), c.plain);
  }
}

TEST(PpmdRoundTrip, StreamingPiecesDoNotChangeTheBytes) {
  const std::vector<std::uint8_t> plain = varied_text(100000, 4);
  const PpmdParams params{6, 1u << 20};
  const std::vector<std::uint8_t> whole = ppmd_encode_all(params, plain);

  testing::VectorOutput output;
  PpmdEncoder encoder(params, output);
  // Piece sizes step through 1, 4, 13, 40, 121, 364, 1093, 3280, 1643 and so on, never above 4099.
  // std::min trims the last piece to what is left.
  for (std::size_t at = 0, piece = 1; at < plain.size(); at += piece, piece = piece * 3 % 4099 + 1) {
    encoder.encode(std::span(plain).subspan(at, std::min(piece, plain.size() - at)));
  }
  encoder.finish();
  EXPECT_EQ(output.bytes, whole);

  // The piece sizes are 1, 7 and 100001; the last is larger than the 100000-byte text, so it ends
  // up as one piece.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{100001}}) {
    EXPECT_EQ(ppmd_decode_all(params, whole, piece), plain) << "pieces of " << piece;
  }
}

TEST(PpmdRoundTrip, DecoderStopsAtTheEndSymbolAndReadsNothingBeyond) {
  const std::vector<std::uint8_t> plain = varied_text(5000, 5);
  const PpmdParams params{8, 1u << 20};
  std::vector<std::uint8_t> packed = ppmd_encode_all(params, plain);
  const std::size_t stream_size = packed.size();
  // One extra byte after the stream; input.consumed() must still equal the stream size, so the
  // decoder reads nothing past its end.
  packed.push_back(0x5A);

  testing::SpanInput input(packed);
  PpmdDecoder decoder(params, input);
  decoder.start();
  std::vector<std::uint8_t> out(plain.size() + 10);
  EXPECT_EQ(decoder.decode(out), plain.size());
  EXPECT_TRUE(decoder.finished());
  // Once finished, further decode calls return 0 and read nothing.
  EXPECT_EQ(decoder.decode(out), 0u);
  EXPECT_EQ(input.consumed(), stream_size);
}

TEST(PpmdRoundTrip, RefusesParametersOutsideItsRange) {
  // Orders 1 and 17 and memory one byte under the minimum or over the maximum each lie just
  // outside the accepted range.
  const std::vector<PpmdParams> refused = {
      {1, 1u << 20}, {17, 1u << 20}, {8, kPpmdMinMemory - 1}, {8, kPpmdMaxMemory + 1}};
  for (const PpmdParams& params : refused) {
    SCOPED_TRACE(std::to_string(params.order) + " / " + std::to_string(params.memory_size));
    testing::VectorOutput output;
    testing::SpanInput input({});
    try {
      PpmdEncoder encoder(params, output);
      ADD_FAILURE() << "encoder accepted";
    } catch (const PpmdError& error) {
      EXPECT_STREQ(error.what(), "Wrong PPMd parameter");
    }
    // The decoder constructor must refuse the parameters with its empty input, as it is given no
    // bytes to read.
    EXPECT_THROW(PpmdDecoder(params, input), PpmdError);
  }
}

}  // namespace
}  // namespace dorvex
