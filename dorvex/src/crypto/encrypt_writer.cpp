/*
 * Seals the body in chunks. write() gathers bytes in pending_ and seals each kChunkPlaintext piece
 * only while more bytes follow it; finish() seals the rest as the last chunk. Each chunk goes out
 * as a 4-byte big-endian length, then ciphertext and tag.
 */
#include "crypto/encrypt_writer.h"

#include <sodium.h>

#include "crypto/sodium_ready.h"
#include "dorvex/io_error.h"
#include "util/little_endian.h"

namespace dorvex {
namespace {

IoError encryption_failed() { return IoError(IoErrorKind::Other, "encryption failed"); }

}  // namespace

EncryptWriter::EncryptWriter(std::unique_ptr<BufferedFileWriter> file) : file_(std::move(file)) {}

EncryptWriter::EncryptWriter(std::unique_ptr<BufferedFileWriter> file, const SecretKey& key,
                             const NoncePrefix& prefix, std::span<const std::uint8_t> associated_data)
    : file_(std::move(file)),
      encryptor_(Encryptor{key, prefix}),
      encrypting_(true),
      associated_data_(associated_data.begin(), associated_data.end()) {
  require_sodium();
  // Room for a full chunk plus the byte that shows it is not the last one. sealed_ holds the
  // length prefix and the largest sealed chunk.
  pending_.reserve(kChunkPlaintext + 1);
  sealed_.resize(4 + kMaxSealedChunk);
}

void EncryptWriter::seal(std::span<const std::uint8_t> plaintext, bool last) {
  if (!encryptor_) throw encryption_failed();
  const ChunkNonce nonce = chunk_nonce(encryptor_->prefix, counter_, last);
  unsigned long long sealed_length = 0;
  const int result = crypto_aead_xchacha20poly1305_ietf_encrypt(
      sealed_.data() + 4, &sealed_length, plaintext.data(), plaintext.size(), associated_data_.data(),
      associated_data_.size(), nullptr, nonce.data(), encryptor_->key.data());
  if (result != 0) throw encryption_failed();
  // The length fills the four bytes kept before the ciphertext, so one write sends the prefix and
  // the chunk together.
  store_be32(std::span(sealed_).first<4>(), static_cast<std::uint32_t>(sealed_length));
  file_->write(std::span(sealed_).first(4 + sealed_length));
}

void EncryptWriter::write(std::span<const std::uint8_t> bytes) {
  if (!encrypting_) {
    file_->write(bytes);
    return;
  }
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  std::size_t start = 0;
  // The test is strictly greater, so a piece of exactly kChunkPlaintext stays pending for finish()
  // to seal as the last chunk. For example, 131072 pending bytes seal one chunk and keep 65536.
  while (pending_.size() - start > kChunkPlaintext) {
    if (counter_ == 0xFFFFFFFF) throw encryption_failed();
    seal(std::span(pending_).subspan(start, kChunkPlaintext), false);
    ++counter_;
    start += kChunkPlaintext;
  }
  // Sealed bytes are dropped in one erase after the loop.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
}

void EncryptWriter::finish() {
  if (encrypting_) {
    seal(pending_, true);
    encryptor_.reset();  // SecretKey wipes its copy of the key
  }
  // Only the encrypted form asks close to sync.
  file_->close(encrypting_);
}

}  // namespace dorvex
