// Replays the compressor of a stream over its plain text, block by block: block type, stored length, token
// count, every token, the trees of dynamic blocks and the final flag.
//
// The analysis side (predict_block) compares the prediction with the real block and records each decision's
// correction; the rebuild side (repredict_block) reads the corrections back and so obtains the real block.
// Both take the same decisions in the same order over the same plain text, which is what makes the
// corrections a stored format. Failures are thrown as VellomarErrorInternal; damaged rebuild data that
// breaks a Deflate range throws InternalCheckFailure. A predictor serves one stream on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "cabac_codec.h"
#include "chain_diagnostics.h"
#include "correction_buffer.h"
#include "deflate/deflate_block.h"
#include "hash_chain_holder.h"
#include "reconstruction_record.h"
#include "vellomar_input.h"

namespace deflate_rebuild {

class SymbolCounts;

class TokenPredictor {
 public:
  explicit TokenPredictor(const PredictorParameters& parameters,
                          DiagnosticsOutput diagnostics = write_to_standard_output);

  // Pushes the corrections of `block` and moves the cursor over its plain text. `is_last` tells whether the
  // block is the last one of the stream as analysed.
  void predict_block(const DeflateBlock& block, CorrectionBuffer& buffer, VellomarInput& cursor, bool is_last);

  // Reads the corrections of the next block and moves the cursor over its plain text.
  DeflateBlock repredict_block(RangeDecoder& decoder, VellomarInput& cursor);

  // The reference to correct against where a literal was predicted but the token is a reference. Fails
  // with PredictionFailure.
  DeflateTokenReference find_predicted_reference(const VellomarInput& cursor);

 private:
  std::optional<DeflateTokenReference> predict_token(const VellomarInput& cursor);
  void predict_reference(const DeflateTokenReference& real, const DeflateTokenReference& predicted,
                         CorrectionBuffer& buffer, const VellomarInput& cursor);
  DeflateTokenReference repredict_reference(const DeflateTokenReference& predicted, RangeDecoder& decoder,
                                            const VellomarInput& cursor, std::uint32_t index);
  std::vector<DeflateToken> repredict_tokens(std::uint32_t count, RangeDecoder& decoder, VellomarInput& cursor,
                                             SymbolCounts& counts);
  StoredBlock repredict_stored(RangeDecoder& decoder, VellomarInput& cursor);
  // Inserts the token's positions and moves past it.
  void settle(std::uint32_t length, VellomarInput& cursor);

  PredictorParameters parameters_;
  std::unique_ptr<HashChainHolder> holder_;
  std::uint32_t max_tokens_;
  // The longer match the lazy look-ahead found, taken at the next position.
  std::optional<DeflateTokenReference> cached_;
};

}  // namespace deflate_rebuild
