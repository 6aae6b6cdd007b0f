// A Deflate block as read: everything needed to write the very same bits again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace deflate_rebuild {

// A match: `len` is the length minus 3 (lengths 3 to 258), `dist` 1 to 32768.
struct DeflateTokenReference {
  std::uint8_t len = 0;
  std::uint16_t dist = 0;

  std::uint32_t length() const { return len + 3u; }
  bool operator==(const DeflateTokenReference&) const = default;
  // "DeflateTokenReference { len: 5, dist: 300 }", the form diagnostics print.
  std::string debug_form() const;
};

// A literal byte or a reference, in four bytes.
class DeflateToken {
 public:
  static DeflateToken literal(std::uint8_t byte) { return DeflateToken(byte, 0); }
  static DeflateToken reference(DeflateTokenReference ref) { return DeflateToken(ref.len, ref.dist); }

  bool is_reference() const { return dist_ != 0; }
  std::uint8_t literal_byte() const { return value_; }
  DeflateTokenReference as_reference() const { return {value_, dist_}; }
  bool operator==(const DeflateToken&) const = default;

 private:
  DeflateToken(std::uint8_t value, std::uint16_t dist) : dist_(dist), value_(value) {}

  std::uint16_t dist_;  // 0 for a literal
  std::uint8_t value_;  // the literal, or the match length minus 3
};

// One run of the code-length alphabet: code 0 is one length `value` (0..15); 16 repeats the previous length
// `value` times (3..6); 17 and 18 are `value` zeros (3..10, 11..138).
struct CodeLengthRun {
  std::uint8_t code = 0;
  std::uint8_t value = 0;

  bool operator==(const CodeLengthRun&) const = default;
};

// A dynamic block's header exactly as transmitted.
struct DynamicHeader {
  std::vector<CodeLengthRun> runs;
  std::uint16_t num_literals = 257;                    // HLIT as a count, 257..288
  std::uint8_t num_dist = 1;                           // HDIST as a count, 1..32
  std::uint8_t num_code_lengths = 4;                   // HCLEN as a count, 4..19
  std::array<std::uint8_t, 19> code_length_lengths{};  // by code-length symbol; untransmitted ones are 0

  bool operator==(const DynamicHeader&) const = default;
};

struct StoredBlock {
  std::vector<std::uint8_t> bytes;
  bool operator==(const StoredBlock&) const = default;
};

struct FixedBlock {
  std::vector<DeflateToken> tokens;
  bool operator==(const FixedBlock&) const = default;
};

struct DynamicBlock {
  std::vector<DeflateToken> tokens;
  DynamicHeader header;
  bool operator==(const DynamicBlock&) const = default;
};

struct DeflateBlock {
  std::variant<StoredBlock, FixedBlock, DynamicBlock> contents;
  bool last = false;  // BFINAL

  bool operator==(const DeflateBlock&) const = default;
};

struct ExpandedCodeLengths {
  std::vector<std::uint8_t> literal_length;
  std::vector<std::uint8_t> distance;
};

// The code lengths a dynamic header's runs describe: the first `num_literals` are the literal/length code's,
// the rest the distance code's.
ExpandedCodeLengths expand_code_length_runs(const DynamicHeader& header);

}  // namespace deflate_rebuild
