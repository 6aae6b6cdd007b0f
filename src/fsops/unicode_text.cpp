/*
 * Converts UTF-8 text to code points, lower-cases it and case-folds it. Text whose bytes are all
 * below 0x80 takes a byte-wise path, and any other text goes through ICU's UnicodeString. chars_of
 * is the shared step that walks a UnicodeString by code point, so a surrogate pair comes out as
 * one char32_t.
 */
#include "fsops/unicode_text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>

namespace qv {
namespace {

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::u32string chars_of(const icu::UnicodeString& text) {
  std::u32string chars;
  chars.reserve(static_cast<std::size_t>(text.length()));
  // moveIndex32 steps over a surrogate pair in one go, so the reserved UTF-16 length is an upper
  // bound on the number of code points.
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) chars.push_back(static_cast<char32_t>(text.char32At(i)));
  return chars;
}

icu::UnicodeString lowered(std::string_view utf8) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  // Root-locale lower-casing can change the length, for example U+0130 becomes i followed by
  // U+0307, so the result is read back from the string rather than mapped unit by unit.
  text.toLower(icu::Locale::getRoot());
  return text;
}

}  // namespace

bool is_unicode_white_space(char32_t c) {
  constexpr std::array<char32_t, 9> kSingles = {U' ', 0x85, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A) ||
         std::find(kSingles.begin(), kSingles.end(), c) != kSingles.end();
}

std::u32string utf8_chars(std::string_view utf8) {
  // Every byte is below 0x80 here, so each char widens to the same code point: "Ab" becomes U+0041
  // U+0062.
  if (is_ascii(utf8)) return std::u32string(utf8.begin(), utf8.end());
  return chars_of(icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size()))));
}

std::string utf8_of(char32_t c) {
  std::string text;
  icu::UnicodeString(static_cast<UChar32>(c)).toUTF8String(text);
  return text;
}

std::u32string lower_case_chars(std::string_view utf8) {
  if (is_ascii(utf8)) {
    std::u32string chars(utf8.size(), U'\0');
    std::transform(utf8.begin(), utf8.end(), chars.begin(), [](char c) { return static_cast<char32_t>(ascii_lower(c)); });
    return chars;
  }
  return chars_of(lowered(utf8));
}

std::u32string lower_case_chars(std::u32string_view chars) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(chars.data()),
                                                          static_cast<int32_t>(chars.size()));
  text.toLower(icu::Locale::getRoot());
  return chars_of(text);
}

char32_t fold_case(char32_t c) { return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT)); }

std::string fold_case_utf8(std::string_view utf8) {
  if (is_ascii(utf8)) {
    std::string text(utf8);
    std::transform(text.begin(), text.end(), text.begin(), ascii_lower);
    return text;
  }
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  icu::UnicodeString folded;
  // Each code point is folded and appended back as exactly one, so the text keeps its count of
  // characters: "ΣΑ" comes out as "σα".
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    folded.append(static_cast<UChar32>(fold_case(static_cast<char32_t>(text.char32At(i)))));
  }
  std::string out;
  folded.toUTF8String(out);
  return out;
}

}  // namespace qv
