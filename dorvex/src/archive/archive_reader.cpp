/*
 * Opens a .dvx archive for reading: the file is opened and its size set as the progress total, the
 * fixed header is read and checked, and for an encrypted archive the encryption header follows,
 * the password is obtained and the key derived. A DecryptReader, with or without a key, then sits
 * on the progress-counting file reader, and a BlockReader for the body method sits on that;
 * callers read records from body(). is_encrypted_archive reads only the fixed header, and
 * reader_options fills the defaults for reading.
 */
#include "archive/archive_reader.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>

#include "archive/container.h"
#include "crypto/key_derivation.h"
#include "crypto/password.h"
#include "dorvex/read_archive.h"
#include "util/error_mapping.h"
#include "util/file_io.h"
#include "util/in_quotes.h"

namespace dorvex {
namespace {

// A version or feature this build does not know is a general error with subject too_new, not
// damage.
ArchiveError unsupported(const std::string& message) {
  return ArchiveError(ArchiveErrorKind::general, message, ArchiveErrorFacts::about(ArchiveSubject::too_new));
}

ArchiveError not_an_archive(const std::string& message) {
  return ArchiveError(ArchiveErrorKind::damaged, message, ArchiveErrorFacts::about(ArchiveSubject::not_an_archive));
}

// Reads the header at the file's start into `bytes`; a file too short for it or without the signature is no
// archive.
ArchiveHeader read_archive_header(ByteReader& file, std::span<std::uint8_t, kArchiveHeaderSize> bytes,
                                  const std::string& path) {
  // Any IoError here, a short file included, is reported as not an archive rather than as a read
  // failure.
  try {
    read_exact(file, bytes);
  } catch (const IoError&) {
    throw not_an_archive(in_quotes(path) + " is not a valid .dvx archive (file too short).");
  }
  if (!ArchiveHeader::has_signature(bytes)) {
    throw not_an_archive(in_quotes(path) + " is not a .dvx archive (bad signature).");
  }
  return ArchiveHeader::parse(bytes);
}

UniqueFd open_archive_file(const std::string& path) {
  try {
    UniqueFd fd = open_for_reading(path);
    // Linux opens a folder for reading; refuse it here as the system refuses to read it later.
    struct stat info {};
    // The EISDIR error goes to the catch below, so a folder gets the same message as any other
    // failed open; a failing fstat is ignored.
    if (::fstat(fd.get(), &info) == 0 && S_ISDIR(info.st_mode)) throw IoError::from_errno(EISDIR);
    return fd;
  } catch (const IoError& error) {
    const ArchiveErrorFacts facts = ArchiveErrorFacts::system(error.os_code());
    // Only ENOENT gets its own shorter text; every case carries the system code in the facts.
    if (error.os_code() == ENOENT) {
      throw ArchiveError(ArchiveErrorKind::general, "Cannot open " + in_quotes(path) + ": file not found.", facts);
    }
    throw ArchiveError(ArchiveErrorKind::general, "Cannot open " + in_quotes(path) + ": " + error.text(), facts);
  }
}

void check_header(const ArchiveHeader& header) {
  // Accepted versions run from 1 to kArchiveVersion.
  if (header.version < 1 || header.version > kArchiveVersion) {
    throw unsupported("Unsupported archive version " + std::to_string(header.version) +
                      ". This dorvex understands version " + std::to_string(kArchiveVersion) +
                      "; please update dorvex.");
  }
  // Any flags value above kFlagEncrypted, or a nonzero reserved field, is refused.
  if (header.flags > kFlagEncrypted || header.reserved != 0) {
    throw unsupported("Archive uses unknown features; please update dorvex.");
  }
  // Method 2 (engine blocks) needs version 3 or later; any method above 2 is unknown.
  if (header.body_method > 2 || (header.body_method == 2 && header.version < 3)) {
    throw unsupported("Archive uses an unknown compression method; please update dorvex.");
  }
}

}  // namespace

std::unique_ptr<ArchiveReader> open_archive(const ArchiveOptions& options, Console& console) {
  const std::string& path = options.archive_path;
  UniqueFd fd = open_archive_file(path);
  struct stat info {};
  ArchiveProgress& progress = *options.progress;
  // done is reset and total becomes the file size; when fstat fails total stays 0.
  progress.done = 0;
  progress.total = ::fstat(fd.get(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;

  auto reader = std::make_unique<ArchiveReader>();
  reader->progress_ = options.progress;
  reader->file_ = std::make_unique<ProgressFileReader>(std::move(fd), progress);
  // Both headers lie back to back in one array; the fixed header fills the front, and the whole
  // array goes to the key request and the DecryptReader. Unencrypted, the tail stays zero and
  // unused.
  std::array<std::uint8_t, kArchiveHeaderSize + kEncryptionHeaderSize> header_bytes{};
  const auto archive_header_bytes = std::span(header_bytes).first<kArchiveHeaderSize>();
  const ArchiveHeader header = read_archive_header(*reader->file_, archive_header_bytes, path);
  check_header(header);
  reader->header_flags_ = header.flags;
  reader->body_method_ = static_cast<BodyMethod>(header.body_method);

  if ((header.flags & kFlagEncrypted) != 0) {
    const auto encryption_bytes = std::span(header_bytes).last<kEncryptionHeaderSize>();
    try {
      read_exact(*reader->file_, encryption_bytes);
    } catch (const IoError&) {
      // Truncation here counts as damage, unlike a file too short for the fixed header, which is
      // not an archive.
      throw ArchiveError(ArchiveErrorKind::damaged, "Archive header is truncated.");
    }
    const EncryptionHeader encryption = EncryptionHeader::parse(encryption_bytes);
    // The cost parameters are checked before any derivation starts; a refusal is reported as
    // damage.
    if (auto refusal = check_kdf_params(encryption.m_cost, encryption.t_cost, encryption.p_cost)) {
      throw ArchiveError(ArchiveErrorKind::damaged, *refusal);
    }
    const SecretBytes& given = options.password.text;
    SecretBytes password = get_password(console, given);
    if (!options.quiet) console.write_output("Deriving decryption key (Argon2id)...\n");
    SecretKey key;
    // a header may ask for minutes of work: the job says so while it runs
    progress.set_phase(kPhaseMakingKey);
    // A shared key source gets the archive path and the full header bytes and may be cancelled
    // through the job's control; without one the key is derived here on the calling thread. Only
    // KeyDerivationError is rewrapped, with subject key_derivation.
    try {
      if (options.keys) {
        const KeyRequest request{path, header_bytes, password, encryption.salt, encryption.m_cost, encryption.t_cost,
                                 encryption.p_cost};
        key = options.keys->key(request, progress.control());
      } else {
        key = derive_key(password, encryption.salt, encryption.m_cost, encryption.t_cost, encryption.p_cost);
      }
    } catch (const KeyDerivationError& error) {
      throw ArchiveError(ArchiveErrorKind::general, error.what(),
                         ArchiveErrorFacts::about(ArchiveSubject::key_derivation));
    }
    // Reached only on success; when derivation throws, the phase stays at kPhaseMakingKey.
    progress.set_phase(0);
    reader->password_ = std::move(password);
    reader->source_ = std::make_unique<DecryptReader>(*reader->file_, key, encryption.nonce_prefix, header_bytes);
  } else {
    reader->source_ = std::make_unique<DecryptReader>(*reader->file_);
  }

  try {
    // Starting the decompressor can fail with an IoError, which is mapped to an ArchiveError.
    reader->body_ = std::make_unique<BlockReader>(reader->body_method_, *reader->source_);
  } catch (const IoError& error) {
    throw map_io_error(error, "Cannot start decompressor");
  }
  return reader;
}

// Takes ownership of the descriptor; no version or field checks beyond the signature.
bool is_encrypted_archive(UniqueFd file, const std::string& path) {
  FileReader reader(std::move(file));
  std::array<std::uint8_t, kArchiveHeaderSize> bytes{};
  return (read_archive_header(reader, bytes, path).flags & kFlagEncrypted) != 0;
}

ArchiveOptions reader_options(std::string_view archive_path, std::optional<std::string_view> password) {
  ArchiveOptions options;
  options.archive_path = std::string(archive_path);
  // An absent or empty password leaves the option at none.
  if (password && !password->empty()) options.password = PasswordOption::given(*password);
  options.quiet = true;
  options.extract_overwrite = ExtractOverwrite::keep_both;
  options.path_mode = PathMode::full_paths;
  options.method = BodyMethod::engine_blocks;
  return options;
}

}  // namespace dorvex
