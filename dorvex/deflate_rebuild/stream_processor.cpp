/*
 * Rebuilds a Deflate stream from its plain text and a reconstruction record. The record's
 * parameters drive a token predictor and its coded corrections feed a range decoder. Each
 * predicted block is written, then handed to the sink as whole bytes before the next block is
 * predicted. A StreamProcessor lives for one call and keeps the plain text, writer and running
 * byte count across its blocks.
 */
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

// The working state of one rebuild: the plain text predicted over and the bit writer whose whole bytes go to
// the sink after every block.
class StreamProcessor {
 public:
  StreamProcessor(const PlainText& plain, std::uint64_t output_limit, const DeflateSink& sink)
      : text_(plain), output_limit_(output_limit), sink_(sink) {
    // Positions are 32-bit.
    check_internal(plain.data.size() < std::numeric_limits<std::uint32_t>::max(), "plain text beyond 4 GiB");
  }

  void recreate(std::span<const std::uint8_t> reconstruction) {
    ReconstructionRecord record = read_reconstruction_record(reconstruction);
    TokenPredictor predictor(record.parameters);
    RangeDecoder decoder(std::move(record.corrections));
    VellomarInput cursor(text_);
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
      hand_on_whole_bytes();
      // A block that consumed no plain text raises the count, and any block that consumed some
      // resets it to 0.
      without_plain_text = cursor.pos() == start ? without_plain_text + 1 : 0;
      check_internal(without_plain_text <= max_blocks_without_plain_text, "too many blocks without plain text");
      // The end is predicted from whether the plain text is used up, and a nonzero EndOfStream
      // correction flips that prediction. At the end with correction 0 the loop stops, while
      // correction 1 there asks for one more block, such as an empty final one.
      const bool ends = cursor.at_end() != (decoder.read_correction(CorrectionKind::EndOfStream) != 0);
      if (ends) return;
    }
  }

 private:
  void hand_on_whole_bytes() {
    writer_.flush();
    // The count is raised before the sink is called, so the piece that crosses the limit is never
    // handed on, though earlier pieces were.
    written_ += writer_.output().size();
    if (written_ > output_limit_) throw RebuildOutputTooLong();
    sink_(writer_.output());
    // Clearing the output means each call hands on only the newest block's bytes.
    writer_.clear_output();
  }

  const PlainText& text_;
  DeflateBitWriter writer_;
  std::uint64_t output_limit_;
  std::uint64_t written_ = 0;
  const DeflateSink& sink_;
};

}  // namespace

void recreate_deflate_stream(const PlainText& plain, std::span<const std::uint8_t> reconstruction,
                             std::uint64_t output_limit, const DeflateSink& sink) {
  StreamProcessor(plain, output_limit, sink).recreate(reconstruction);
}

std::vector<std::uint8_t> recreate_deflate_stream(std::span<const std::uint8_t> plain,
                                                  std::span<const std::uint8_t> reconstruction,
                                                  std::uint64_t output_limit) {
  PlainText text;
  text.data.assign(plain.begin(), plain.end());
  std::vector<std::uint8_t> stream;
  recreate_deflate_stream(text, reconstruction, output_limit,
                          [&](std::span<const std::uint8_t> bytes) { stream.insert(stream.end(), bytes.begin(), bytes.end()); });
  return stream;
}

}  // namespace deflate_rebuild
