// Signed differences between the real and the predicted value of one decision, as the analysis records
// them and the rebuild reads them back.
#pragma once

#include <cstdint>

#include "cabac_codec.h"
#include "correction_buffer.h"
#include "correction_kind.h"

namespace deflate_rebuild {

inline void push_difference(CorrectionBuffer& buffer, CorrectionKind kind, std::int64_t real, std::int64_t predicted) {
  buffer.push(kind, encode_signed_correction(static_cast<std::int32_t>(real - predicted)));
}

inline std::int64_t read_difference(RangeDecoder& decoder, CorrectionKind kind) {
  return decode_signed_correction(decoder.read_correction(kind));
}

}  // namespace deflate_rebuild
