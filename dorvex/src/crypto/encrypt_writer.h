// The layer between the body writer and the archive file. Pass-through for an unencrypted archive; else it
// seals the body in 65,536-byte XChaCha20-Poly1305 chunks with the 59 header bytes as associated data. A full
// chunk is sealed only once a further byte follows, so the last chunk (flag 1) is never empty unless the body is.
// Dropping an unfinished writer flushes and closes the file without sealing: such a file can never be opened.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/secret_bytes.h"
#include "crypto/stream_nonce.h"
#include "util/byte_stream.h"
#include "util/file_io.h"

namespace dorvex {

class EncryptWriter final : public ByteWriter {
 public:
  explicit EncryptWriter(std::unique_ptr<BufferedFileWriter> file);
  EncryptWriter(std::unique_ptr<BufferedFileWriter> file, const SecretKey& key, const NoncePrefix& prefix,
                std::span<const std::uint8_t> associated_data);

  void write(std::span<const std::uint8_t> bytes) override;
  // Seals the last chunk, writes out the buffer, syncs (encrypted only) and closes the file.
  void finish();

 private:
  void seal(std::span<const std::uint8_t> plaintext, bool last);

  struct Encryptor {
    SecretKey key;
    NoncePrefix prefix;
  };
  std::unique_ptr<BufferedFileWriter> file_;
  std::optional<Encryptor> encryptor_;
  bool encrypting_ = false;
  std::vector<std::uint8_t> associated_data_;
  std::uint32_t counter_ = 0;
  std::vector<std::uint8_t> pending_;
  std::vector<std::uint8_t> sealed_;
};

}  // namespace dorvex
