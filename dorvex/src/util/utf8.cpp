/*
 * Decodes UTF-8 one scalar value at a time with decode_one, which the validity check and the trim
 * share; the count works on bytes alone. Trimming first walks forward from the front. It then uses
 * last_length to find where the final value starts and decodes it from there. At either end it
 * stops at the first sequence that is not a space or not valid.
 */
#include "util/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace dorvex {
namespace {

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

// One scalar value at the start of text, or nothing when the bytes there are not valid UTF-8.
std::optional<Decoded> decode_one(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  // Callers pass only non-empty text.
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return Decoded{lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  // Lead bytes 0x80..0xBF and 0xF8..0xFF match no branch and are refused.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  // minimum refuses overlong forms: C0 80 decodes to 0, which is below 0x80. Values above U+10FFFF
  // and the surrogates are refused as well.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return Decoded{value, length};
}

constexpr std::array<char32_t, 17> kSpaceCodePoints = {0x20,   0x85,   0xA0,   0x1680, 0x2028, 0x2029,
                                                       0x202F, 0x205F, 0x3000, 0x09,   0x0A,   0x0B,
                                                       0x0C,   0x0D,   0x2000, 0x200A, 0};

bool is_unicode_space(char32_t c) {
  // This range covers U+2000..U+200A. The value 0 sits in the table but never counts as space.
  if (c >= 0x2000 && c <= 0x200A) return true;
  return c != 0 && std::find(kSpaceCodePoints.begin(), kSpaceCodePoints.end(), c) != kSpaceCodePoints.end();
}

// Length of the scalar value that ends at text.size().
std::size_t last_length(std::string_view text) {
  std::size_t start = text.size() - 1;
  while (start > 0 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
  return text.size() - start;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    const auto decoded = decode_one(text);
    if (!decoded) return false;
    text.remove_prefix(decoded->length);
  }
  return true;
}

std::size_t count_scalar_values(std::string_view text) {
  // The result is a scalar count only for valid UTF-8. For example, "aé" is three bytes, and two
  // of them are not continuation bytes.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<std::uint8_t>(c) & 0xC0) != 0x80; }));
}

std::string_view trim_unicode_space(std::string_view text) {
  while (!text.empty()) {
    const auto decoded = decode_one(text);
    if (!decoded || !is_unicode_space(decoded->code_point)) break;
    text.remove_prefix(decoded->length);
  }
  while (!text.empty()) {
    const std::size_t length = last_length(text);
    const auto decoded = decode_one(text.substr(text.size() - length));
    if (!decoded || !is_unicode_space(decoded->code_point)) break;
    text.remove_suffix(length);
  }
  return text;
}

}  // namespace dorvex
