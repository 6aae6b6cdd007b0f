/*
 * Replays a stream's literals and matches in order through a 32 KiB ring that records, for each
 * recent position, the length of the match covering it. It then reads an add policy off the places
 * later matches copied from. Stored bytes count as literals. Tokens must be fed in stream order,
 * and decide read after the last one.
 */
#include "estimator/add_policy_estimator.h"

#include <algorithm>
#include <variant>
#include <vector>

namespace deflate_rebuild {
namespace {

constexpr std::uint32_t window = 32768;
constexpr std::uint16_t last_of_match = 0x8000;
constexpr std::uint16_t crosses_32k_edge = 0x4000;

// For each position of the last 32 KiB, the length of the match it lies inside (0 outside matches or at its
// first byte), marked on the match's last byte and where a match ends across the 32 KiB insertion edge.
class MatchMap {
 public:
  void literal() {
    table_[p_ % window] = 0;
    ++p_;
  }

  void match(std::uint32_t length, std::uint32_t distance) {
    // The source slot is read before the current match is marked, so a match never sees its own
    // bytes. The low 12 bits hold lengths up to 258.
    const std::uint16_t v = table_[(p_ - distance) % window];
    const std::uint16_t inside = v & 0xFFF;
    largest_ = std::max(largest_, inside);
    if ((v & last_of_match) == 0) largest_not_last_ = std::max(largest_not_last_, inside);
    if (inside != 0 && (v & crosses_32k_edge) == 0) touched_ = true;
    // Flags a source or target in the last three bytes of a 4096-byte page, such as 4094.
    if (p_ % 4096 >= 4093 || (p_ - distance) % 4096 >= 4093) page_ok_ = false;

    const auto len = static_cast<std::uint16_t>(length);
    table_[p_ % window] = 0;
    // For a length-10 match at 100, slots 101 to 108 get 10, slot 109 gets 10 plus the last-byte
    // flag, and slot 100 stays 0.
    for (std::uint32_t k = 1; k + 1 < length; ++k) table_[(p_ + k) % window] = len;
    std::uint16_t last = len | last_of_match;
    if (p_ % window < 32507 && (p_ + length) % window >= 32506) last |= crosses_32k_edge;
    table_[(p_ + length - 1) % window] = last;
    p_ += length;
  }

  AddPolicy decide() const {
    using Kind = AddPolicy::Kind;
    if (largest_ == 0 && page_ok_) return {Kind::InsertFirst4K, 0};
    if (!touched_) return {Kind::InsertFirst32K, 0};
    // A limit of 258, the longest Deflate match, means no length bound was observed.
    if (largest_not_last_ >= largest_) {
      return largest_ < 258 ? AddPolicy{Kind::InsertFirst, largest_} : AddPolicy{Kind::InsertAll, 0};
    }
    return {Kind::InsertFirstLast, largest_not_last_};
  }

 private:
  std::vector<std::uint16_t> table_ = std::vector<std::uint16_t>(window, 0);
  std::uint32_t p_ = 0;
  std::uint16_t largest_ = 0;
  std::uint16_t largest_not_last_ = 0;
  bool touched_ = false;
  bool page_ok_ = true;
};

void map_tokens(MatchMap& map, const std::vector<DeflateToken>& tokens) {
  for (const DeflateToken& token : tokens) {
    if (token.is_reference()) {
      map.match(token.as_reference().length(), token.as_reference().dist);
    } else {
      map.literal();
    }
  }
}

}  // namespace

AddPolicy estimate_add_policy(std::span<const DeflateBlock> blocks) {
  MatchMap map;
  for (const DeflateBlock& block : blocks) {
    if (const auto* stored = std::get_if<StoredBlock>(&block.contents)) {
      for (std::size_t i = 0; i < stored->bytes.size(); ++i) map.literal();
    } else if (const auto* fixed = std::get_if<FixedBlock>(&block.contents)) {
      map_tokens(map, fixed->tokens);
    } else {
      map_tokens(map, std::get<DynamicBlock>(block.contents).tokens);
    }
  }
  return map.decide();
}

}  // namespace deflate_rebuild
