// Opening a .dvx archive: the header checks in their order, the password and key for an encrypted archive,
// and the chain file -> decryption -> body method that yields the record stream. Used by one thread; dropping
// the reader closes the file and wipes the password and key.
#pragma once

#include <cstdint>
#include <memory>

#include "archive/progress_file_reader.h"
#include "crypto/decrypt_reader.h"
#include "dorvex/archive_options.h"
#include "dorvex/console.h"
#include "engine/block_reader.h"

namespace dorvex {

class ArchiveReader {
 public:
  ArchiveReader() = default;
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // The plain record stream.
  BlockReader& body() { return *body_; }
  std::uint8_t header_flags() const { return header_flags_; }
  BodyMethod body_method() const { return body_method_; }
  // The job's cells, cancel and pause, as the options that opened the archive gave them.
  ArchiveProgress& progress() { return *progress_; }

 private:
  friend std::unique_ptr<ArchiveReader> open_archive(const ArchiveOptions& options, Console& console);

  SecretBytes password_;
  std::shared_ptr<ArchiveProgress> progress_;
  std::unique_ptr<ProgressFileReader> file_;
  std::unique_ptr<DecryptReader> source_;
  std::unique_ptr<BlockReader> body_;
  std::uint8_t header_flags_ = 0;
  BodyMethod body_method_ = BodyMethod::stored;
};

// Throws ArchiveError. Resets the done cell of the options' progress and sets total to the file's size.
std::unique_ptr<ArchiveReader> open_archive(const ArchiveOptions& options, Console& console = system_console());

}  // namespace dorvex
