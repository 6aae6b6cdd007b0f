#include "fsops/folded_pattern.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace qv {
namespace {

using Lanes = unsigned char __attribute__((vector_size(16)));
constexpr std::size_t kLanes = sizeof(Lanes);
// The lanes of a comparison are read back as two words, the first lane in the lowest byte.
static_assert(std::endian::native == std::endian::little);

Lanes load(const unsigned char* place) {
  Lanes lanes;
  std::memcpy(&lanes, place, kLanes);
  return lanes;
}

Lanes broadcast(unsigned char byte) { return Lanes{} + byte; }

}  // namespace

FoldedPattern FoldedPattern::masked(std::string bytes, std::string masks) {
  return FoldedPattern(std::move(bytes), std::move(masks));
}

FoldedPattern FoldedPattern::exact(std::string_view bytes) { return masked(std::string(bytes), std::string(bytes.size(), '\0')); }

bool FoldedPattern::matches_at(const unsigned char* place) const {
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if ((place[i] | static_cast<unsigned char>(masks_[i])) != static_cast<unsigned char>(bytes_[i])) return false;
  }
  return true;
}

std::size_t FoldedPattern::find(std::string_view text, std::size_t from, std::size_t until) const {
  const std::size_t length = bytes_.size();
  if (text.size() < length) return std::string_view::npos;
  until = std::min(until, text.size() - length + 1);
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  const Lanes first = broadcast(static_cast<unsigned char>(bytes_.front()));
  const Lanes first_mask = broadcast(static_cast<unsigned char>(masks_.front()));
  const Lanes last = broadcast(static_cast<unsigned char>(bytes_.back()));
  const Lanes last_mask = broadcast(static_cast<unsigned char>(masks_.back()));
  std::size_t place = from;
  // Both loads stay inside the text: place + kLanes <= until <= text.size() - length + 1.
  for (; place + kLanes <= until; place += kLanes) {
    const auto candidates = ((load(data + place) | first_mask) == first) &
                            ((load(data + place + length - 1) | last_mask) == last);
    std::uint64_t halves[2];
    std::memcpy(halves, &candidates, sizeof halves);
    for (std::size_t half = 0; half < 2; ++half) {
      std::uint64_t lanes = halves[half];
      while (lanes != 0) {
        // A candidate lane is 0xff, so the lowest set bit is the first bit of its byte.
        const unsigned bit = static_cast<unsigned>(__builtin_ctzll(lanes));
        const std::size_t at = place + half * 8 + bit / 8;
        if (matches_at(data + at)) return at;
        lanes &= ~(std::uint64_t{0xff} << bit);
      }
    }
  }
  for (; place < until; ++place) {
    if (matches_at(data + place)) return place;
  }
  return std::string_view::npos;
}

}  // namespace qv
