// The layer between the archive file and the body reader. Pass-through for an unencrypted archive; else it
// opens the body's chunks in order, always reading the next chunk's length ahead so that the chunk that ends
// the file is opened as the last one. Every failure to authenticate is AuthFailed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/secret_bytes.h"
#include "crypto/stream_nonce.h"
#include "util/byte_stream.h"

namespace dorvex {

class DecryptReader final : public ByteReader {
 public:
  // Reads through source unchanged.
  explicit DecryptReader(ByteReader& source) : source_(source) {}
  DecryptReader(ByteReader& source, const SecretKey& key, const NoncePrefix& prefix,
                std::span<const std::uint8_t> associated_data);

  std::size_t read(std::span<std::uint8_t> buffer) override;

 private:
  void open_next_chunk();

  struct Decryptor {
    SecretKey key;
    NoncePrefix prefix;
  };
  ByteReader& source_;
  bool decrypting_ = false;
  std::optional<Decryptor> decryptor_;
  std::vector<std::uint8_t> associated_data_;
  std::uint32_t counter_ = 0;
  std::vector<std::uint8_t> sealed_;
  std::vector<std::uint8_t> plaintext_;
  std::size_t position_ = 0;
  std::optional<std::uint32_t> next_length_;
  bool finished_ = false;
};

}  // namespace dorvex
