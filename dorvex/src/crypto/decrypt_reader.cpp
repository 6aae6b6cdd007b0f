/*
 * Serves the plaintext of length-prefixed XChaCha20-Poly1305 chunks through read().
 * open_next_chunk reads one sealed chunk and then peeks four bytes. Whether more bytes follow sets
 * the last flag in the nonce, and the peeked length is kept in next_length_ for the next call.
 */
#include "crypto/decrypt_reader.h"

#include <sodium.h>

#include <algorithm>

#include "crypto/auth_failed.h"
#include "crypto/sodium_ready.h"
#include "dorvex/io_error.h"
#include "util/little_endian.h"

namespace dorvex {
namespace {

IoError truncated_chunk_header() { return IoError(IoErrorKind::UnexpectedEof, "truncated chunk header"); }

}  // namespace

DecryptReader::DecryptReader(ByteReader& source, const SecretKey& key, const NoncePrefix& prefix,
                             std::span<const std::uint8_t> associated_data)
    : source_(source),
      decrypting_(true),
      decryptor_(Decryptor{key, prefix}),
      associated_data_(associated_data.begin(), associated_data.end()) {
  require_sodium();
}

void DecryptReader::open_next_chunk() {
  std::uint32_t length = 0;
  // The previous chunk already read this length ahead; only the first chunk reads its own header
  // here.
  if (next_length_) {
    length = *next_length_;
  } else {
    std::array<std::uint8_t, 4> bytes{};
    const std::size_t got = read_up_to(source_, bytes);
    if (got == 0) throw IoError(IoErrorKind::UnexpectedEof, "encrypted stream is empty or truncated");
    if (got < 4) throw truncated_chunk_header();
    length = load_be32(bytes);
  }
  // A chunk must at least hold its tag and must fit the largest sealed size.
  if (length < kTagSize || length > kMaxSealedChunk) {
    throw IoError(IoErrorKind::InvalidData, "invalid encrypted chunk size");
  }
  sealed_.resize(length);
  read_exact(source_, sealed_);

  // No bytes here means this chunk ends the stream; 1 to 3 bytes is a cut header.
  std::array<std::uint8_t, 4> ahead{};
  const std::size_t got = read_up_to(source_, ahead);
  if (got != 0 && got < 4) throw truncated_chunk_header();
  const bool last = got == 0;
  next_length_.reset();
  if (!last) next_length_ = load_be32(ahead);

  // A failure after the first chunk means the key has already opened a chunk.
  const AuthFailure failure = counter_ == 0 ? AuthFailure::first_chunk : AuthFailure::later_chunk;
  // The decryptor is gone once the last chunk was opened. A non-last chunk at counter 0xFFFFFFFF
  // would leave no counter for the next chunk.
  if (!decryptor_ || (!last && counter_ == 0xFFFFFFFF)) throw auth_failed_error(failure);
  const ChunkNonce nonce = chunk_nonce(decryptor_->prefix, counter_, last);
  plaintext_.resize(length - kTagSize);
  unsigned long long plain_length = 0;
  const int result = crypto_aead_xchacha20poly1305_ietf_decrypt(
      plaintext_.data(), &plain_length, nullptr, sealed_.data(), sealed_.size(), associated_data_.data(),
      associated_data_.size(), nonce.data(), decryptor_->key.data());
  if (last) decryptor_.reset();  // SecretKey wipes its copy of the key
  if (result != 0) throw auth_failed_error(failure);
  position_ = 0;
  if (last) {
    finished_ = true;
  } else {
    ++counter_;
  }
}

std::size_t DecryptReader::read(std::span<std::uint8_t> buffer) {
  if (!decrypting_) return source_.read(buffer);
  if (buffer.empty()) return 0;
  // A chunk whose length equals the tag gives empty plaintext, so the loop keeps opening chunks
  // until bytes arrive or the last chunk is done.
  while (position_ == plaintext_.size()) {
    if (finished_) return 0;
    open_next_chunk();
  }
  const std::size_t count = std::min(buffer.size(), plaintext_.size() - position_);
  std::copy_n(plaintext_.begin() + static_cast<std::ptrdiff_t>(position_), count, buffer.begin());
  position_ += count;
  return count;
}

}  // namespace dorvex
