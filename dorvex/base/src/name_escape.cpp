/*
 * Makes any byte string valid UTF-8 in a reversible way. Each invalid byte, and each byte of a
 * code point already in U+10FF80 to U+10FFFF, becomes a four-byte code point in that range holding
 * the byte in its low eight bits, and unescape_name turns them back.
 */
#include "base/name_escape.h"

#include "base/utf8.h"

namespace dorvex {
namespace {

// U+10FF80 to U+10FFFF in UTF-8: F4 8F BE 80 to F4 8F BF BF.
bool is_escape_character(std::string_view text, std::size_t at) {
  return at + 3 < text.size() && text[at] == '\xF4' && text[at + 1] == '\x8F' &&
         (text[at + 2] == '\xBE' || text[at + 2] == '\xBF') && (static_cast<unsigned char>(text[at + 3]) & 0xC0) == 0x80;
}

// Only bytes 0x80 and above come here, so the third byte is BE or BF, as is_escape_character
// expects; 0xC3 gives F4 8F BF 83.
void append_escaped(std::string& out, unsigned char byte) {
  out += '\xF4';
  out += '\x8F';
  out += static_cast<char>(0xBC | (byte >> 6));
  out += static_cast<char>(0x80 | (byte & 0x3F));
}

// Valid UTF-8, with the escape characters it holds escaped byte by byte.
void append_valid(std::string& out, std::string_view valid) {
  for (std::size_t at = 0; at < valid.size();) {
    if (is_escape_character(valid, at)) {
      for (std::size_t i = 0; i < 4; ++i) append_escaped(out, static_cast<unsigned char>(valid[at + i]));
      at += 4;
    } else {
      out += valid[at++];
    }
  }
}

}  // namespace

std::string escape_name(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (auto problem = first_utf8_problem(bytes)) {
    append_valid(out, bytes.substr(0, problem->valid_up_to));
    // An invalid_size of 0 means a sequence cut short by the end of the input, so every remaining
    // byte is escaped.
    const std::size_t bad = problem->invalid_size == 0 ? bytes.size() - problem->valid_up_to : problem->invalid_size;
    for (std::size_t i = 0; i < bad; ++i) append_escaped(out, static_cast<unsigned char>(bytes[problem->valid_up_to + i]));
    bytes.remove_prefix(problem->valid_up_to + bad);
  }
  append_valid(out, bytes);
  return out;
}

std::string unescape_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (is_escape_character(text, at)) {
      const auto high = static_cast<unsigned char>(text[at + 2]) & 0x03;
      const auto low = static_cast<unsigned char>(text[at + 3]) & 0x3F;
      out += static_cast<char>((high << 6) | low);
      at += 4;
    } else {
      out += text[at++];
    }
  }
  return out;
}

}  // namespace dorvex
