// Reconstruction data made to break the rebuild fails cleanly, with its error, in bounded time and memory.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cabac_codec.h"
#include "stream_processor.h"
#include "support/known_parameters.h"
#include "support/stream_builder.h"
#include "support/zlib_streams.h"
#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

using namespace deflate_rebuild::testing;

// The largest 64-bit value, passed where no output limit is wanted.
constexpr std::uint64_t unlimited = ~std::uint64_t{0};

std::vector<std::uint8_t> record_of(const PredictorParameters& parameters,
                                    const std::vector<std::pair<CorrectionKind, std::uint32_t>>& corrections) {
  // Corrections are pushed in the given order, encoded, and written together with the parameters.
  CorrectionBuffer buffer;
  for (const auto& [kind, value] : corrections) buffer.push(kind, value);
  return write_reconstruction_record({parameters, encode_corrections(buffer)});
}

// Signed differences go through encode_signed_correction; the other corrections pass raw values.
std::uint32_t difference(std::int32_t d) { return encode_signed_correction(d); }

// How a rebuild ended: "ok", "damaged data", "too long", or the error's code and first line.
std::string outcome(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> record,
                    std::uint64_t output_limit = unlimited) {
  // Only these three error types are mapped to a string; any other exception escapes and fails the
  // test.
  try {
    recreate_deflate_stream(plain, record, output_limit);
    return "ok";
  } catch (const VellomarErrorInternal& error) {
    // The exit code's number, then the message's first line, which the cases match as a prefix.
    return std::to_string(static_cast<int>(error.exit_code())) + " " +
           error.message().substr(0, error.message().find('\n'));
  } catch (const InternalCheckFailure&) {
    return "damaged data";
  } catch (const RebuildOutputTooLong&) {
    return "too long";
  }
}

TEST(HostileRecord, EachLimitFailsWithItsError) {
  const std::vector<std::uint8_t> abc = bytes_of("abc");
  PredictorParameters wide_window = parameters_without_matches(MatchMode::LiteralsOnly, TreeMode::FixedOnly);
  // window_bits 16 means a 64 KiB window, twice Deflate's largest.
  wide_window.window_bits = 16;
  PredictorParameters long_chain = parameters_without_matches(MatchMode::LiteralsOnly, TreeMode::FixedOnly);
  // One step past the 4096 named in the case.
  long_chain.max_chain = 4097;
  const auto dynamic = parameters_without_matches(MatchMode::LiteralsOnly, TreeMode::DynamicOnly);
  const auto stored = parameters_without_matches(MatchMode::LiteralsOnly, TreeMode::StoredOnly);
  const auto fixed = parameters_without_matches(MatchMode::LiteralsOnly, TreeMode::FixedOnly);
  using K = CorrectionKind;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> record;
    std::string expected;
  };
  // Each record starts from parameters that rebuild "abc" and bends one field through a correction
  // or a parameter. Failures caught by internal checks show as damaged data, while the rest carry
  // their exit code.
  const Case cases[] = {
      {"window beyond 32 KiB", record_of(wide_window, {}), "12 "},
      {"chain beyond 4096", record_of(long_chain, {}), "12 "},
      {"block type 3", record_of(fixed, {{K::BlockType, difference(1)}}), "21 Invalid block type"},
      {"stored block beyond the plain text", record_of(stored, {{K::StoredLength, difference(-65531)}}),
       "21 Invalid stored block len"},
      {"stored block above 65535", record_of(stored, {{K::StoredLength, difference(1)}}),
       "21 Invalid stored block len"},
      {"HLIT above 288", record_of(dynamic, {{K::LiteralCodeCount, difference(40)}}), "damaged data"},
      {"HDIST above 32", record_of(dynamic, {{K::DistanceCodeCount, difference(40)}}), "damaged data"},
      {"run code 1", record_of(dynamic, {{K::RunCode, difference(1)}}), "4 Reconstruction failed"},
      {"zero run above 138", record_of(dynamic, {{K::RunLength, difference(100)}}), "damaged data"},
      {"code length above 15", record_of(dynamic, {{K::RunCode, difference(-18)}, {K::CodeLength, difference(16)}}),
       "damaged data"},
      {"HCLEN above 19", record_of(dynamic, {{K::CodeLengthCodeLength, difference(30)}}), "damaged data"},
      {"code-length code length above 7",
       record_of(dynamic, {{K::CodeLengthCodeLength, 0}, {K::CodeLengthCodeLength, difference(8)}}), "damaged data"},
      // After the plain text, every end of stream is denied: empty blocks would follow without end.
      {"endless empty blocks", record_of(fixed, std::vector(200, std::pair{K::EndOfStream, 1u})), "damaged data"},
      // A token count near 2^32 reserves only what the plain text can fill.
      {"huge token count", record_of(fixed, {{K::TokenCount, 0xFFFFFFFF}}), "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the expected prefix is compared, so "12 " checks the exit code alone.
    EXPECT_EQ(outcome(abc, c.record).substr(0, c.expected.size()), c.expected);
  }
}

TEST(HostileRecord, HopCorrectionsBeyondTheChainFail) {
  // "abcabc..." under zlib's level 6: the first reference, at position 4 (position 3 would copy from the
  // stream's first byte), is predicted, then sent along the chain.
  const auto plain = bytes_of("abcabcabcabc");
  auto parameters = zlib_parameters(6);
  // zlib level 6 parameters with trees limited to fixed blocks, so no dynamic header corrections
  // are involved.
  parameters.tree_mode = TreeMode::FixedOnly;
  using K = CorrectionKind;
  // A hop correction of 1000 walks far past the candidates the chain holds at that position.
  const auto far_hop = record_of(parameters, {{K::MatchHops, 1000}});
  // Adding 200 to the predicted length asks for more bytes than the 12-byte text has left.
  const auto far_length = record_of(parameters, {{K::MatchLength, difference(200)}});
  // With no corrections, the predicted stream rebuilds.
  EXPECT_EQ(outcome(plain, record_of(parameters, {})), "ok");
  EXPECT_EQ(outcome(plain, far_hop), "4 no match found");
  EXPECT_EQ(outcome(plain, far_length), "4 not enough data left to match");
  try {
    recreate_deflate_stream(plain, far_hop, unlimited);
    ADD_FAILURE() << "a hop beyond the chain was accepted";
  } catch (const VellomarErrorInternal& error) {
    // The message carries a trace line naming the token being rebuilt and where it was.
    EXPECT_NE(error.message().find("\nrecalculate_distance token 4\n at "), std::string::npos) << error.message();
  }
}

TEST(HostileRecord, OutputIsBoundedByTheCallersLimit) {
  const auto plain = sample_text(20000, 9);
  const auto stream = zlib_deflate(plain, {6, 15, 8, 0, 0});
  // Records a real zlib level 6 stream so the rebuild reproduces it byte for byte.
  const auto recorded = record_with_parameters(stream, zlib_parameters(6));
  // A limit equal to the stream's size is enough, so the limit includes its last byte.
  EXPECT_EQ(outcome(recorded.plain, recorded.record, stream.size()), "ok");
  // One byte less makes the rebuild throw RebuildOutputTooLong instead of writing past the limit.
  EXPECT_EQ(outcome(recorded.plain, recorded.record, stream.size() - 1), "too long");
}

}  // namespace
}  // namespace deflate_rebuild
