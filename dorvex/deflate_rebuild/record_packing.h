// The byte encodings of the reconstruction record's packed layout: flag and enumeration bytes, plain u16,
// packed u32 with a width header, and length-prefixed byte strings packed by value density.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace deflate_rebuild {

class PackedWriter {
 public:
  void flag(bool value) { out_.push_back(value ? 1 : 0); }
  void byte(std::uint8_t value) { out_.push_back(value); }
  void u16(std::uint16_t value);
  void packed_u32(std::uint32_t value);
  void byte_string(std::span<const std::uint8_t> bytes);

  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  void little_endian(std::uint64_t value, int width);
  void length(std::uint64_t value);

  std::vector<std::uint8_t> out_;
};

// Reads the same encodings back; every malformed input throws VellomarErrorInternal with code
// InvalidCompressedWrapper, and nothing is read past the end of the given bytes.
class PackedReader {
 public:
  explicit PackedReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool flag() { return (byte() & 1) != 0; }
  // The byte modulo `base`.
  std::uint8_t enumeration(std::uint8_t base) { return byte() % base; }
  std::uint8_t byte();
  std::uint16_t u16() { return static_cast<std::uint16_t>(little_endian(2)); }
  std::uint32_t packed_u32();
  std::vector<std::uint8_t> byte_string();
  bool at_end() const { return at_ == bytes_.size(); }

 private:
  std::uint64_t little_endian(int width);
  std::uint64_t length();

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

[[noreturn]] void throw_invalid_record();

}  // namespace deflate_rebuild
