// The STREAM construction shared by the encrypted body's writer and reader: XChaCha20-Poly1305 chunks of
// 65,536 plaintext bytes, each prefixed by its sealed length (u32 big-endian), with the nonce
// prefix (19) + counter (u32 big-endian) + last-chunk flag (1).
#pragma once

#include <array>
#include <cstdint>

namespace dorvex {

inline constexpr std::size_t kChunkPlaintext = 65536;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::size_t kMaxSealedChunk = kChunkPlaintext + kTagSize;

using NoncePrefix = std::array<std::uint8_t, 19>;
using ChunkNonce = std::array<std::uint8_t, 24>;

inline ChunkNonce chunk_nonce(const NoncePrefix& prefix, std::uint32_t counter, bool last) {
  ChunkNonce nonce{};
  for (std::size_t i = 0; i < prefix.size(); ++i) nonce[i] = prefix[i];
  for (std::size_t i = 0; i < 4; ++i) nonce[19 + i] = static_cast<std::uint8_t>(counter >> (24 - 8 * i));
  nonce[23] = last ? 1 : 0;
  return nonce;
}

}  // namespace dorvex
