#include "stream_processor.h"

#include <limits>

#include "cabac_codec.h"
#include "deflate/bit_writer.h"
#include "deflate/deflate_writer.h"
#include "reconstruction_record.h"
#include "token_predictor.h"
#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

// The working state of one rebuild: the plain text predicted over and the output being written.
class StreamProcessor {
 public:
  StreamProcessor(std::span<const std::uint8_t> plain, std::uint64_t output_limit) : output_limit_(output_limit) {
    // Positions are 32-bit.
    check_internal(plain.size() < std::numeric_limits<std::uint32_t>::max(), "plain text beyond 4 GiB");
    text_.data.assign(plain.begin(), plain.end());
  }

  RecreatedStream recreate(std::span<const std::uint8_t> reconstruction) {
    ReconstructionRecord record = read_reconstruction_record(reconstruction);
    TokenPredictor predictor(record.parameters);
    RangeDecoder decoder(std::move(record.corrections));
    VellomarInput cursor(text_);
    RecreatedStream result;
    result.blocks = recreate_blocks(predictor, decoder, cursor);
    writer_.flush();
    check_output_length();
    result.deflate = writer_.take_output();
    return result;
  }

 private:
  std::vector<DeflateBlock> recreate_blocks(TokenPredictor& predictor, RangeDecoder& decoder, VellomarInput& cursor) {
    std::vector<DeflateBlock> blocks;
    std::uint32_t without_plain_text = 0;
    for (;;) {
      const std::uint32_t start = cursor.pos();
      DeflateBlock block;
      try {
        block = predictor.repredict_block(decoder, cursor);
      } catch (VellomarErrorInternal& error) {
        append_error_context(error);
        throw;
      }
      write_deflate_block(writer_, block);
      check_output_length();
      blocks.push_back(std::move(block));
      without_plain_text = cursor.pos() == start ? without_plain_text + 1 : 0;
      check_internal(without_plain_text <= max_blocks_without_plain_text, "too many blocks without plain text");
      const bool ends = cursor.at_end() != (decoder.read_correction(CorrectionKind::EndOfStream) != 0);
      if (ends) return blocks;
    }
  }

  void check_output_length() const {
    if (writer_.output().size() > output_limit_) throw RebuildOutputTooLong();
  }

  PlainText text_;
  DeflateBitWriter writer_;
  std::uint64_t output_limit_;
};

}  // namespace

RecreatedStream recreate_stream(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> reconstruction,
                                std::uint64_t output_limit) {
  return StreamProcessor(plain, output_limit).recreate(reconstruction);
}

std::vector<std::uint8_t> recreate_deflate_stream(std::span<const std::uint8_t> plain,
                                                  std::span<const std::uint8_t> reconstruction,
                                                  std::uint64_t output_limit) {
  return recreate_stream(plain, reconstruction, output_limit).deflate;
}

}  // namespace deflate_rebuild
