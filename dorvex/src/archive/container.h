// The fixed bytes of the .dvx container: the 12-byte ArchiveHeader, the 47-byte EncryptionHeader and the
// record headers of the record stream. All fields are little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "dorvex/body_method.h"
#include "util/byte_stream.h"

namespace dorvex {

inline constexpr std::array<std::uint8_t, 8> kArchiveSignature = {0x89, 'D', 'V', 'X', 0x0D, 0x0A, 0x1A, 0x0A};
inline constexpr std::uint8_t kArchiveVersion = 3;
inline constexpr std::uint8_t kFlagEncrypted = 0x01;
inline constexpr std::size_t kArchiveHeaderSize = 12;
inline constexpr std::size_t kEncryptionHeaderSize = 47;
inline constexpr std::size_t kMaxEntryNameLength = 4096;
// The mode field holds an item's permission bits (mode & 0777); these are the usual ones.
inline constexpr std::uint32_t kModeFile = 0644;
inline constexpr std::uint32_t kModeFolder = 0755;
inline constexpr std::uint32_t kPermissionBits = 0777;

enum class RecordType : std::uint8_t { end = 0, file = 1, folder = 2, filtered_file = 3 };

struct ArchiveHeader {
  std::uint8_t version = kArchiveVersion;
  std::uint8_t flags = 0;
  std::uint8_t body_method = 0;
  std::uint8_t reserved = 0;

  std::array<std::uint8_t, kArchiveHeaderSize> bytes() const;
  static ArchiveHeader parse(std::span<const std::uint8_t, kArchiveHeaderSize> bytes);  // signature not checked
  static bool has_signature(std::span<const std::uint8_t, kArchiveHeaderSize> bytes);
};

struct EncryptionHeader {
  std::uint32_t m_cost = 65536;
  std::uint32_t t_cost = 3;
  std::uint32_t p_cost = 4;
  std::array<std::uint8_t, 16> salt{};
  std::array<std::uint8_t, 19> nonce_prefix{};

  std::array<std::uint8_t, kEncryptionHeaderSize> bytes() const;
  static EncryptionHeader parse(std::span<const std::uint8_t, kEncryptionHeaderSize> bytes);
};

// RecordType, name length, name, mtime, mode and, for records that carry one, the size.
void write_record_header(ByteWriter& body, RecordType type, std::string_view name, std::uint64_t mtime,
                         std::uint32_t mode, std::optional<std::uint64_t> size);

// The end record: type 0 and the number of entry records written before it.
void write_end_record(ByteWriter& body, std::uint64_t entry_count);

void write_u32(ByteWriter& body, std::uint32_t value);

}  // namespace dorvex
