// The hash of the embedded asset table's perfect-hash map, shared by the generator and the lookup.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

struct AssetHashes {
  std::uint32_t g;   // picks the displacement pair
  std::uint32_t f1;  // with f2 and the pair, picks the entry
  std::uint32_t f2;
};

constexpr std::uint64_t mix64(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

constexpr AssetHashes asset_hashes(std::uint64_t hash_key, std::string_view text) {
  std::uint64_t a = mix64(hash_key ^ 0x9e3779b97f4a7c15ULL);
  std::uint64_t b = mix64(hash_key + text.size());
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    a = (a ^ byte) * 0x100000001b3ULL;
    b = mix64(b ^ byte);
  }
  a = mix64(a);
  return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b >> 32)};
}

// The entry index for a key whose bucket holds the displacement pair (d1, d2); wraps like the generator.
constexpr std::uint32_t displaced_index(const AssetHashes& h, std::uint32_t d1, std::uint32_t d2,
                                        std::uint32_t entries) {
  return (d2 + h.f1 * d1 + h.f2) % entries;
}

}  // namespace qv
