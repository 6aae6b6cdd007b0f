/*
 * Writes test archives without the real writer. write_records emits each entry as a record: a
 * folder record, or a file record with its content and a CRC-32, then an end record carrying the
 * entry count, all with a fixed mtime and mode. build_archive writes the plain header, and with a
 * password an encryption header whose salt and nonce prefix are random. The key is derived from
 * the password and the options' costs, and both headers become associated data. The records go
 * through BodyWriter into EncryptWriter; the body is finished before the encryption layer.
 */
#include "support/archive_builder.h"

#include <sodium.h>

#include "archive/container.h"
#include "crypto/encrypt_writer.h"
#include "crypto/key_derivation.h"
#include "engine/body_writer.h"
#include "util/crc32.h"
#include "util/file_io.h"

namespace dorvex::testing {
namespace {

void write_records(ByteWriter& body, const std::vector<TestEntry>& entries) {
  for (const TestEntry& entry : entries) {
    // An entry without content is a folder.
    if (!entry.content) {
      write_record_header(body, RecordType::folder, entry.name, 1700000000, kModeFolder, std::nullopt);
      continue;
    }
    const std::string& content = *entry.content;
    write_record_header(body, RecordType::file, entry.name, 1700000000, kModeFile, content.size());
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    body.write(bytes);
    Crc32 crc;
    crc.update(bytes);
    // Each file record ends with the CRC-32 of its content.
    write_u32(body, crc.value());
  }
  // The count includes folders as well as files.
  write_end_record(body, entries.size());
}

}  // namespace

std::vector<std::uint8_t> record_stream(const std::vector<TestEntry>& entries) {
  VectorWriter out;
  write_records(out, entries);
  return out.take();
}

void build_archive(const std::filesystem::path& path, const std::vector<TestEntry>& entries,
                   const BuildOptions& options) {
  ArchiveHeader header;
  header.body_method = static_cast<std::uint8_t>(options.method);
  header.flags = options.password ? kFlagEncrypted : 0;
  const auto header_bytes = header.bytes();
  auto file = std::make_unique<BufferedFileWriter>(create_for_writing(path), system_file_system());
  file->write(header_bytes);
  std::unique_ptr<EncryptWriter> encrypt;
  if (options.password) {
    EncryptionHeader encryption{options.m_cost, options.t_cost, options.p_cost, {}, {}};
    randombytes_buf(encryption.salt.data(), encryption.salt.size());
    randombytes_buf(encryption.nonce_prefix.data(), encryption.nonce_prefix.size());
    const auto encryption_bytes = encryption.bytes();
    file->write(encryption_bytes);
    // Associated data is the header bytes followed by the encryption header bytes.
    std::vector<std::uint8_t> associated(header_bytes.begin(), header_bytes.end());
    associated.insert(associated.end(), encryption_bytes.begin(), encryption_bytes.end());
    const std::string& password = *options.password;
    const SecretKey key =
        derive_key(std::span(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()),
                   encryption.salt, encryption.m_cost, encryption.t_cost, encryption.p_cost);
    // The file writer's ownership moves into the EncryptWriter, which from here on is the only
    // path to the file.
    encrypt = std::make_unique<EncryptWriter>(std::move(file), key, encryption.nonce_prefix, associated);
  } else {
    encrypt = std::make_unique<EncryptWriter>(std::move(file));
  }
  BodyWriter body(*encrypt, options.method, options.zstd_level);
  // Block bodies need a block started before the first record.
  if (options.method == BodyMethod::engine_blocks) body.start_block(options.block, 1);
  write_records(body, entries);
  // The body is finished before the encryption layer it writes into.
  body.finish();
  encrypt->finish();
}

// A bare block body holding raw data, with no header, records or encryption.
std::vector<std::uint8_t> block_body(const std::vector<std::uint8_t>& data, EngineSpec spec) {
  VectorWriter out;
  BodyWriter body(out, BodyMethod::engine_blocks);
  body.start_block(spec, 1);
  body.write(data);
  body.finish();
  return out.take();
}

}  // namespace dorvex::testing
