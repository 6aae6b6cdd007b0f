/*
 * Builds reconstruction records from streams whose compressor settings are known. The stream is
 * read into plain text and blocks, and TokenPredictor predicts each block with the given
 * parameters into one shared correction buffer. The packed record then combines the parameters
 * with the encoded corrections. zlib_parameters fills in those parameters from zlib's per-level
 * table.
 */
#include "support/known_parameters.h"

#include <array>
#include <stdexcept>

#include "cabac_codec.h"
#include "deflate/deflate_reader.h"
#include "token_predictor.h"

namespace deflate_rebuild::testing {
namespace {

// zlib's table of good length, lazy length, nice length and chain per level.
struct ZlibLevel {
  std::uint16_t good;
  std::uint16_t lazy;
  std::uint32_t nice;
  std::uint32_t chain;
};

// The table is indexed by level; row 0 is never read, because zlib_parameters refuses level 0.
constexpr std::array<ZlibLevel, 10> zlib_levels{{{0, 0, 0, 0},
                                                 {4, 4, 8, 4},
                                                 {4, 5, 16, 8},
                                                 {4, 6, 32, 32},
                                                 {4, 4, 16, 16},
                                                 {8, 16, 32, 32},
                                                 {8, 16, 128, 128},
                                                 {8, 32, 128, 256},
                                                 {32, 128, 258, 1024},
                                                 {32, 258, 258, 4096}}};

}  // namespace

RecordedStream record_with_parameters(std::span<const std::uint8_t> stream, const PredictorParameters& parameters) {
  PlainText text;
  // The 1 << 30 limit lets the whole plain text be read.
  DeflateStreamRead read = read_deflate_stream(stream, text, 1u << 30);
  RecordedStream result;
  TokenPredictor predictor(parameters);
  VellomarInput cursor(text);
  for (std::size_t i = 0; i < read.blocks.size(); ++i) {
    const bool is_last = i + 1 == read.blocks.size();
    predictor.predict_block(read.blocks[i], result.corrections, cursor, is_last);
    // Records 1 when the block's last flag and the end of the plain text disagree, as when a sync
    // flush uses up the text before the final block.
    result.corrections.push(CorrectionKind::EndOfStream, is_last != cursor.at_end() ? 1 : 0);
  }
  result.record = write_reconstruction_record({parameters, encode_corrections(result.corrections)});
  result.plain = std::move(text.data);
  result.blocks = std::move(read.blocks);
  result.consumed = read.consumed;
  return result;
}

PredictorParameters parameters_without_matches(MatchMode mode, TreeMode tree_mode, std::uint16_t max_tokens) {
  PredictorParameters p;
  p.match_mode = mode;
  p.max_tokens = max_tokens;
  p.zlib_compatible = true;
  p.tree_mode = tree_mode;
  return p;
}

PredictorParameters zlib_parameters(int level) {
  if (level < 1 || level > 9) throw std::invalid_argument("zlib levels with matches are 1 to 9");
  const ZlibLevel& table = zlib_levels[static_cast<std::size_t>(level)];
  // Levels 4 and up use lazy matching; levels 1 to 3 do not.
  const bool lazy = level >= 4;
  PredictorParameters p;
  p.window_bits = 15;
  p.match_mode = MatchMode::Normal;
  p.nice_length = table.nice;
  // The fast levels insert all positions of matches up to their lazy length, else only the first.
  p.add_policy = lazy ? AddPolicy{} : AddPolicy{AddPolicy::Kind::InsertFirst, table.lazy};
  // This gives 16383 tokens, one less than zlib's 16384-entry symbol buffer at memLevel 8.
  p.max_tokens = (64 << 8) - 1;
  p.zlib_compatible = true;
  // Only the lazy levels drop length-3 matches farther than 4096.
  p.max_len3_distance = lazy ? 4096 : 32768;
  if (lazy) p.lazy_match = LazyMatch{table.good, table.lazy};
  p.max_chain = table.chain;
  p.min_match_length = 3;
  // A 0x7FFF mask with shift 5 is the 15-bit hash that zlib uses at memLevel 8.
  p.hash_algorithm = {HashAlgorithm::Kind::ShiftXor, 0x7FFF, 5};
  p.tree_mode = TreeMode::SomeFixed;
  return p;
}

}  // namespace deflate_rebuild::testing
