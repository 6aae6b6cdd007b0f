/*
 * Implements the record's byte encodings: the writer appends to a growing vector, and the reader
 * walks a span with one cursor and throws through throw_invalid_record on any byte it cannot
 * accept. Packed u32s and lengths carry a width header before little-endian bytes. Byte strings
 * carry a length, then a density header choosing how many values share each byte, optionally after
 * subtracting a base value. The reader also accepts header values the writer never emits, in which
 * two little-endian fields are added.
 */
#include "record_packing.h"

#include <array>
#include <limits>

#include "vellomar_error.h"

namespace deflate_rebuild {
namespace {

// How many values share one byte, and in which base, for each density class.
struct DensityClass {
  int values_per_byte;
  int base;
};
// Classes 0 to 5 run from one value per byte in base 256 to eight in base 2; base to the power
// per_byte never exceeds 256 (6^3 = 216, 3^5 = 243), so a full group fits one byte.
constexpr std::array<DensityClass, 6> density_classes{{{1, 256}, {2, 16}, {3, 6}, {4, 4}, {5, 3}, {8, 2}}};
constexpr int densest_class = 5;

// The densest class whose base exceeds `largest`: 0 or 1 gives class 5 (base 2), 2 class 4 (base
// 3), 3 class 3 (base 4), 4 or 5 class 2 (base 6), up to 15 class 1 (base 16), else class 0.
int density_class(std::uint8_t largest) {
  if (largest <= 1) return 5;
  if (largest == 2) return 4;
  if (largest == 3) return 3;
  if (largest <= 5) return 2;
  if (largest <= 15) return 1;
  return 0;
}

constexpr std::uint64_t longest_byte_string = 0x7FFFFFFFFFFFF;

}  // namespace

void throw_invalid_record() {
  throw vellomar_error(ExitCode::InvalidCompressedWrapper, "invalid reconstruction record");
}

void PackedWriter::little_endian(std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PackedWriter::u16(std::uint16_t value) { little_endian(value, 2); }

// Header 0x04 then one byte below 256, 0x02 then two bytes below 65536, else 0x00 then four; 300
// is written as 02 2C 01.
void PackedWriter::packed_u32(std::uint32_t value) {
  if (value < 0x100) {
    out_.push_back(0x04);
    little_endian(value, 1);
  } else if (value < 0x10000) {
    out_.push_back(0x02);
    little_endian(value, 2);
  } else {
    out_.push_back(0x00);
    little_endian(value, 4);
  }
}

// Values under 255 take one byte; larger ones take 255, a width header and the value, so 255
// becomes FF 06 FF and 1000 becomes FF 04 E8 03.
void PackedWriter::length(std::uint64_t value) {
  if (value < 255) {
    out_.push_back(static_cast<std::uint8_t>(value));
    return;
  }
  out_.push_back(255);
  if (value == 255) {
    out_.push_back(0x06);
    little_endian(value, 1);
  } else if (value < 0x10000) {
    out_.push_back(0x04);
    little_endian(value, 2);
  } else if (value < 0x100000000) {
    out_.push_back(0x02);
    little_endian(value, 4);
  } else {
    out_.push_back(0x00);
    little_endian(value, 8);
  }
}

void PackedWriter::byte_string(std::span<const std::uint8_t> bytes) {
  length(bytes.size());
  // Strings of at most two bytes follow their length raw, with no density header; the reader does
  // the same.
  if (bytes.size() <= 2) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return;
  }
  std::uint8_t largest = 0;
  std::uint8_t smallest = 255;
  for (const auto b : bytes) {
    largest = std::max(largest, b);
    smallest = std::min(smallest, b);
  }
  const int plain_class = density_class(largest);
  const int offset_class = density_class(static_cast<std::uint8_t>(largest - smallest));
  std::uint8_t base_value = 0;
  int chosen = plain_class;
  // The offset form costs an extra byte for the base value, so it is used only on six or more
  // bytes whose range packs denser than their largest value. Header 2c marks plain class c, 2c - 1
  // offset class c.
  if (bytes.size() < 6 || plain_class >= offset_class) {
    out_.push_back(static_cast<std::uint8_t>(2 * plain_class));
  } else {
    chosen = offset_class;
    base_value = smallest;
    out_.push_back(static_cast<std::uint8_t>(2 * offset_class - 1));
    out_.push_back(smallest);
  }
  const auto [per_byte, base] = density_classes[chosen];
  // Values fill a group lowest digit first: bytes 1, 0, 1 in class 5 (base 2) give 1 + 0*2 + 1*4 =
  // 5, written as length 03, header 0A, group 05.
  for (std::size_t start = 0; start < bytes.size(); start += per_byte) {
    int group = 0;
    int weight = 1;
    for (std::size_t i = start; i < std::min(bytes.size(), start + per_byte); ++i) {
      group += (bytes[i] - base_value) * weight;
      weight *= base;
    }
    out_.push_back(static_cast<std::uint8_t>(group));
  }
}

std::uint8_t PackedReader::byte() {
  if (at_ >= bytes_.size()) throw_invalid_record();
  return bytes_[at_++];
}

std::uint64_t PackedReader::little_endian(int width) {
  // Checks that `width` bytes remain before reading any, so a short input throws without moving
  // the cursor.
  if (bytes_.size() - at_ < static_cast<std::size_t>(width)) throw_invalid_record();
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i) value |= std::uint64_t{bytes_[at_++]} << (8 * i);
  return value;
}

std::uint32_t PackedReader::packed_u32() {
  std::uint64_t value = 0;
  // Headers 0x01 and 0x03 add a 4-byte field to a 2- or 1-byte one; a sum above 2^32 - 1 is
  // rejected below.
  switch (byte()) {
    case 0x00:
      value = little_endian(4);
      break;
    case 0x01:
      value = little_endian(4);
      value += little_endian(2);
      break;
    case 0x02:
      value = little_endian(2);
      break;
    case 0x03:
      value = little_endian(4);
      value += little_endian(1);
      break;
    case 0x04:
      value = little_endian(1);
      break;
    default:
      throw_invalid_record();
  }
  if (value > std::numeric_limits<std::uint32_t>::max()) throw_invalid_record();
  return static_cast<std::uint32_t>(value);
}

std::uint64_t PackedReader::length() {
  const std::uint8_t first = byte();
  // A first byte below 255 is the length itself; 255 introduces a width header from 0x00 to 0x06,
  // where the odd headers add two fields.
  if (first < 255) return first;
  std::uint64_t value = 0;
  switch (byte()) {
    case 0x00:
      value = little_endian(8);
      break;
    case 0x01:
      value = little_endian(8);
      value += little_endian(4);
      break;
    case 0x02:
      value = little_endian(4);
      break;
    case 0x03:
      value = little_endian(8);
      value += little_endian(2);
      break;
    case 0x04:
      value = little_endian(2);
      break;
    case 0x05:
      value = little_endian(8);
      value += little_endian(1);
      break;
    case 0x06:
      value = little_endian(1);
      break;
    default:
      throw_invalid_record();
  }
  // A base near 2^64 wraps when its value is added; the limit catches that too.
  if (value >= longest_byte_string) throw_invalid_record();
  return value;
}

std::vector<std::uint8_t> PackedReader::byte_string() {
  const std::uint64_t count = length();
  if (count <= 2) {
    if (bytes_.size() - at_ < count) throw_invalid_record();
    std::vector<std::uint8_t> out(bytes_.begin() + at_, bytes_.begin() + at_ + count);
    at_ += count;
    return out;
  }
  const std::uint8_t header = byte();
  // Headers 2c and 2c - 1 both map to class c: 10 is class 5 plain, 9 is class 5 with a base byte,
  // and 11 or more is rejected.
  const int chosen = (header + 1) / 2;
  if (chosen > densest_class) throw_invalid_record();
  const std::uint8_t base_value = (header & 1) != 0 ? byte() : 0;
  const auto [per_byte, base] = density_classes[chosen];
  // Each packed byte holds at least one value, so a count beyond the bytes left is damage, caught before
  // allocating for it.
  if (count > (bytes_.size() - at_) * per_byte) throw_invalid_record();
  std::vector<std::uint8_t> out;
  out.reserve(count);
  while (out.size() < count) {
    // The last group may hold fewer values; its unused higher digits must be 0, and a digit plus
    // the base value above 255 throws, so stray digits are rejected rather than dropped.
    const std::size_t in_group = std::min<std::size_t>(per_byte, count - out.size());
    int group = byte();
    for (std::size_t i = 0; i < in_group; ++i) {
      const int value = group % base + base_value;
      if (value > 255) throw_invalid_record();
      out.push_back(static_cast<std::uint8_t>(value));
      group /= base;
    }
    if (group != 0) throw_invalid_record();
  }
  return out;
}

}  // namespace deflate_rebuild
