/*
 * Checks how PpmdDecoder fails. start needs four input bytes that are not all 0xFF. A changed
 * final code is reported as a PpmdError. A short read inside the stream comes through as the
 * input's own runtime_error, without wrapping. Random input ends in an error, never in a stream
 * that goes on without end. start_error turns a start attempt into a comparable string.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ppmd/ppmd_decoder.h"
#include "support/ppmd_memory_streams.h"
#include "support/ppmd_test_data.h"

namespace dorvex {
namespace {

// Order 8 with a 1 MiB model.
const PpmdParams kParams{8, 1u << 20};

// Returns the PpmdError text, or "started" when start succeeds. Any other exception escapes to the
// test framework.
std::string start_error(const std::vector<std::uint8_t>& bytes) {
  testing::SpanInput input(bytes);
  PpmdDecoder decoder(kParams, input);
  try {
    decoder.start();
  } catch (const PpmdError& error) {
    return error.what();
  }
  return "started";
}

TEST(PpmdDecoderErrors, StartNeedsFourBytesThatAreNotAllOnes) {
  // A short read during start is reported with an "Io error: " prefix, whether three bytes are
  // given or none.
  EXPECT_EQ(start_error({0x00, 0x12, 0x34}), "Io error: failed to fill whole buffer");
  EXPECT_EQ(start_error({}), "Io error: failed to fill whole buffer");
  EXPECT_EQ(start_error({0xFF, 0xFF, 0xFF, 0xFF}), "Could not initialize the range decoder");
  // Changing only the last byte from 0xFF makes the same four-byte start acceptable.
  EXPECT_EQ(start_error({0xFF, 0xFF, 0xFF, 0xFE}), "started");
}

TEST(PpmdDecoderErrors, ACodeLeftOverAtTheEndSymbolIsDamage) {
  const std::vector<std::uint8_t> plain = testing::varied_text(20000, 11);
  std::vector<std::uint8_t> packed = testing::ppmd_encode_all(kParams, plain);
  // Flipping the low bit of the last byte changes the final code, which must be caught when the
  // end symbol is decoded.
  packed.back() ^= 0x01;
  try {
    testing::ppmd_decode_all(kParams, packed);
    ADD_FAILURE() << "damaged stream accepted";
  } catch (const PpmdError& error) {
    EXPECT_STREQ(error.what(), "Error during PPMd decoding");
  }
}

TEST(PpmdDecoderErrors, InputFailuresInsideTheStreamPassThroughUnchanged) {
  const std::vector<std::uint8_t> plain = testing::varied_text(20000, 12);
  std::vector<std::uint8_t> packed = testing::ppmd_encode_all(kParams, plain);
  // Halving the stream makes the input run dry mid-stream. The PpmdError handler is placed first,
  // so a wrapped error is reported as a failure instead of being matched as a runtime_error.
  packed.resize(packed.size() / 2);
  try {
    testing::ppmd_decode_all(kParams, packed);
    ADD_FAILURE() << "truncated stream accepted";
  } catch (const PpmdError& error) {
    ADD_FAILURE() << "wrapped: " << error.what();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "failed to fill whole buffer");
  }
}

// Forty rounds of generated bytes, with orders from 2 to 16 (2 + round % 15) and a 64 KiB model.
// Each round must end in a coder error or a short read, and at least one round must be a coder
// error. The decode loop only ends if the decoder stops.
TEST(PpmdDecoderErrors, GarbageEndsInAnErrorAndNeverInAnEndlessStream) {
  std::vector<std::uint8_t> garbage(4096);
  std::uint32_t state = 12345;
  int coder_errors = 0;
  for (int round = 0; round < 40; ++round) {
    for (auto& byte : garbage) byte = static_cast<std::uint8_t>((state = state * 1103515245 + 12345) >> 16);
    testing::SpanInput input(garbage);
    PpmdDecoder decoder({static_cast<unsigned>(2 + round % 15), 65536}, input);
    std::vector<std::uint8_t> out(1 << 16);
    try {
      decoder.start();
      while (!decoder.finished()) decoder.decode(out);
      ADD_FAILURE() << "garbage decoded to an end symbol in round " << round;
    } catch (const PpmdError&) {
      ++coder_errors;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "failed to fill whole buffer");
    }
  }
  EXPECT_GT(coder_errors, 0);
}

}  // namespace
}  // namespace dorvex
