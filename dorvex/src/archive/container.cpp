/*
 * Lays out the container's fixed headers and record pieces as little-endian bytes. Both headers
 * turn into a fixed-size array and parse back from one; the record writers build each piece in a
 * small vector and pass it to the body in a single write.
 */
#include "archive/container.h"

#include <algorithm>

#include "util/little_endian.h"

namespace dorvex {

std::array<std::uint8_t, kArchiveHeaderSize> ArchiveHeader::bytes() const {
  std::array<std::uint8_t, kArchiveHeaderSize> out{};
  std::copy(kArchiveSignature.begin(), kArchiveSignature.end(), out.begin());
  // The signature fills bytes 0 to 7, so the four one-byte fields sit at 8 to 11.
  out[8] = version;
  out[9] = flags;
  out[10] = body_method;
  out[11] = reserved;
  return out;
}

ArchiveHeader ArchiveHeader::parse(std::span<const std::uint8_t, kArchiveHeaderSize> bytes) {
  return ArchiveHeader{bytes[8], bytes[9], bytes[10], bytes[11]};
}

bool ArchiveHeader::has_signature(std::span<const std::uint8_t, kArchiveHeaderSize> bytes) {
  return std::equal(kArchiveSignature.begin(), kArchiveSignature.end(), bytes.begin());
}

std::array<std::uint8_t, kEncryptionHeaderSize> EncryptionHeader::bytes() const {
  std::vector<std::uint8_t> out;
  // Offsets 0, 4 and 8 hold the three u32 costs, 12 the 16-byte salt and 28 the 19-byte nonce
  // prefix: 28 + 19 = 47, and parse reads them back at the same offsets.
  append_le(out, m_cost);
  append_le(out, t_cost);
  append_le(out, p_cost);
  out.insert(out.end(), salt.begin(), salt.end());
  out.insert(out.end(), nonce_prefix.begin(), nonce_prefix.end());
  std::array<std::uint8_t, kEncryptionHeaderSize> result{};
  std::copy(out.begin(), out.end(), result.begin());
  return result;
}

EncryptionHeader EncryptionHeader::parse(std::span<const std::uint8_t, kEncryptionHeaderSize> bytes) {
  EncryptionHeader header;
  header.m_cost = load_le<std::uint32_t>(bytes.subspan(0, 4));
  header.t_cost = load_le<std::uint32_t>(bytes.subspan(4, 4));
  header.p_cost = load_le<std::uint32_t>(bytes.subspan(8, 4));
  std::copy_n(bytes.begin() + 12, header.salt.size(), header.salt.begin());
  std::copy_n(bytes.begin() + 28, header.nonce_prefix.size(), header.nonce_prefix.begin());
  return header;
}

void write_record_header(ByteWriter& body, RecordType type, std::string_view name, std::uint64_t mtime,
                         std::uint32_t mode, std::optional<std::uint64_t> size) {
  std::vector<std::uint8_t> out;
  // 23 covers the type (1), name length (2), mtime (8), mode (4) and the size (8) when present.
  out.reserve(name.size() + 23);
  out.push_back(static_cast<std::uint8_t>(type));
  append_le(out, static_cast<std::uint16_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  append_le(out, mtime);
  append_le(out, mode);
  // Folder records pass no size and so end at the mode.
  if (size) append_le(out, *size);
  body.write(out);
}

void write_end_record(ByteWriter& body, std::uint64_t entry_count) {
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(RecordType::end)};
  append_le(out, entry_count);
  body.write(out);
}

void write_u32(ByteWriter& body, std::uint32_t value) {
  std::vector<std::uint8_t> out;
  append_le(out, value);
  body.write(out);
}

}  // namespace dorvex
