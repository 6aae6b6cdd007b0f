// Raw Deflate streams made and unpacked by zlib, the independent oracle of the reader and writer tests.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace deflate_rebuild::testing {

struct ZlibSettings {
  int level = 6;
  int window_bits = 15;  // 9..15; streams are raw
  int mem_level = 8;
  int strategy = 0;     // Z_DEFAULT_STRATEGY
  int flush_every = 0;  // when not 0, a Z_SYNC_FLUSH after every this many input bytes
};

std::vector<std::uint8_t> zlib_deflate(std::span<const std::uint8_t> plain, const ZlibSettings& settings);
// Inflates a raw stream completely; throws std::runtime_error when zlib refuses it.
std::vector<std::uint8_t> zlib_inflate(std::span<const std::uint8_t> stream);

// Text-like data with repeats near and far, deterministic for a seed.
std::vector<std::uint8_t> sample_text(std::size_t size, std::uint32_t seed);

}  // namespace deflate_rebuild::testing
