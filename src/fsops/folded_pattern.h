// A byte pattern in which some bits of some bytes may take either value (so that "a" stands for "a" and "A", and
// the second byte of "λ" for that of "Λ"), found in raw bytes at the pace of a search tool: 16 places at a time are
// tested on the pattern's first and last byte, and only those are compared whole. Immutable; thread-safe to share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

class FoldedPattern {
 public:
  // Each byte of `bytes` matches every byte that equals it once the bits of its byte in `masks` are set; `bytes`
  // holds those bits already. Both of one size, not empty.
  static FoldedPattern masked(std::string bytes, std::string masks);
  static FoldedPattern exact(std::string_view bytes);  // not empty

  // The first place in [from, until) where the pattern begins and ends inside `text`; npos when there is none.
  std::size_t find(std::string_view text, std::size_t from, std::size_t until) const;
  std::size_t size() const { return bytes_.size(); }

 private:
  FoldedPattern(std::string bytes, std::string masks) : bytes_(std::move(bytes)), masks_(std::move(masks)) {}
  bool matches_at(const unsigned char* place) const;

  std::string bytes_;  // with the bits of masks_ set
  std::string masks_;  // per byte: the bits that may take either value
};

}  // namespace qv
