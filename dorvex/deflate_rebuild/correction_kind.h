// The kinds of prediction corrections. Each kind is its own sequence of values in which 0 means that the
// prediction was right; the coder models every kind separately.
#pragma once

#include <cstddef>
#include <cstdint>

namespace deflate_rebuild {

enum class CorrectionKind : std::uint8_t {
  TokenCount = 0,
  BlockType = 1,
  MatchLength = 2,
  MatchHops = 3,
  MatchHopsAfterLength = 4,
  CodeLengthCodeLength = 5,
  RunCode = 6,
  RunLength = 7,
  CodeLength = 8,
  Unused = 9,  // never produced: keeps the numbering of the stored format
  LiteralCodeCount = 10,
  DistanceCodeCount = 11,
  StoredLength = 12,
  FinalFlag = 13,
  EndOfStream = 14,
  LiteralToReference = 15,
  ReferenceToLiteral = 16,
};

inline constexpr std::size_t correction_kind_count = 17;

// A signed difference as a correction value: 2d + 1 for d > 0, -2d otherwise, so 0 stays 0.
inline std::uint32_t encode_signed_correction(std::int32_t difference) {
  return difference > 0 ? 2 * static_cast<std::uint32_t>(difference) + 1
                        : 2 * (0u - static_cast<std::uint32_t>(difference));
}

inline std::int32_t decode_signed_correction(std::uint32_t value) {
  const auto magnitude = static_cast<std::int32_t>(value >> 1);
  return (value & 1) != 0 ? magnitude : -magnitude;
}

}  // namespace deflate_rebuild
