// A byte pattern in which ASCII letters may stand for either case, found in raw bytes at the pace of a search
// tool: 16 places at a time are tested on the pattern's first and last byte, and only those are compared whole.
// Immutable; thread-safe to share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

class FoldedPattern {
 public:
  // `lower` with its letters a to z matching either case; its other bytes only themselves.
  static FoldedPattern caseless(std::string_view lower);
  static FoldedPattern exact(std::string_view bytes);  // not empty

  // The first place in [from, until) where the pattern begins and ends inside `text`; npos when there is none.
  std::size_t find(std::string_view text, std::size_t from, std::size_t until) const;
  std::size_t size() const { return bytes_.size(); }

 private:
  FoldedPattern(std::string bytes, std::string masks) : bytes_(std::move(bytes)), masks_(std::move(masks)) {}
  bool matches_at(const unsigned char* place) const;

  std::string bytes_;  // letters in lower case
  std::string masks_;  // per byte: 0x20 for a letter (setting it makes either case the lower one), else 0
};

}  // namespace qv
