// EngineSpec: one u64 describing an engine block. Bits 0-7 engine (0 zstd, 1 LZMA2, 2 PPMd, 255 continue the
// current block), 8-15 / 16-23 / 24-31 parameters (lc, lp, pb for LZMA2; the model order for PPMd), 32-63 the
// zstd level (signed) or the LZMA2 dictionary / PPMd memory size in bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace dorvex {

enum class Engine : std::uint8_t { zstd = 0, lzma2 = 1, ppmd = 2, continue_block = 255 };

struct EngineSpec {
  std::uint64_t value = 255;

  static EngineSpec zstd(std::int32_t level);
  static EngineSpec lzma2(std::uint32_t dictionary_size, std::uint8_t lc, std::uint8_t lp, std::uint8_t pb);
  static EngineSpec ppmd(std::uint8_t order, std::uint32_t memory_size);
  static EngineSpec continue_block() { return EngineSpec{}; }

  Engine engine() const { return static_cast<Engine>(value & 0xFF); }
  std::uint8_t parameter1() const { return static_cast<std::uint8_t>(value >> 8); }
  std::uint8_t parameter2() const { return static_cast<std::uint8_t>(value >> 16); }
  std::uint8_t parameter3() const { return static_cast<std::uint8_t>(value >> 24); }
  std::uint32_t size() const { return static_cast<std::uint32_t>(value >> 32); }
  std::int32_t level() const { return static_cast<std::int32_t>(size()); }

  friend bool operator==(const EngineSpec&, const EngineSpec&) = default;
};

// The EngineId header that opens a block: [01] zstd; [02, dictionary u32, lc, lp, pb] LZMA2;
// [03, order, memory u32, 00] PPMd.
std::vector<std::uint8_t> write_engine_header(EngineSpec spec);

}  // namespace dorvex
