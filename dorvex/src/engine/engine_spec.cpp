/*
 * Packs an engine and its parameters into the single u64 of an EngineSpec, and turns a spec into
 * the EngineId header bytes that open a block. The factories place each field at the bit offsets
 * the getters read back.
 */
#include "engine/engine_spec.h"

#include "util/little_endian.h"

namespace dorvex {
namespace {

std::uint64_t pack(Engine engine, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3, std::uint32_t size) {
  // Example: lzma2(8388608, 3, 0, 2) packs 1 | 3 << 8 | 2 << 24 | 8388608 << 32. A zstd level of
  // -5 is stored as its u32 bit pattern, and level() casts it back to -5.
  return static_cast<std::uint64_t>(engine) | static_cast<std::uint64_t>(p1) << 8 |
         static_cast<std::uint64_t>(p2) << 16 | static_cast<std::uint64_t>(p3) << 24 |
         static_cast<std::uint64_t>(size) << 32;
}

}  // namespace

EngineSpec EngineSpec::zstd(std::int32_t level) {
  return {pack(Engine::zstd, 0, 0, 0, static_cast<std::uint32_t>(level))};
}

EngineSpec EngineSpec::lzma2(std::uint32_t dictionary_size, std::uint8_t lc, std::uint8_t lp, std::uint8_t pb) {
  return {pack(Engine::lzma2, lc, lp, pb, dictionary_size)};
}

EngineSpec EngineSpec::ppmd(std::uint8_t order, std::uint32_t memory_size) {
  return {pack(Engine::ppmd, order, 0, 0, memory_size)};
}

std::vector<std::uint8_t> write_engine_header(EngineSpec spec) {
  std::vector<std::uint8_t> header;
  switch (spec.engine()) {
    case Engine::zstd:
      header.push_back(0x01);
      break;
    case Engine::lzma2:
      header.push_back(0x02);
      append_le(header, spec.size());
      header.insert(header.end(), {spec.parameter1(), spec.parameter2(), spec.parameter3()});
      break;
    default:
      // PPMd header, 7 bytes: 03, the order, the memory as u32 little-endian and a 0 byte, as the
      // block reader expects after the engine byte.
      header.insert(header.end(), {0x03, spec.parameter1()});
      append_le(header, spec.size());
      header.push_back(0x00);
      break;
  }
  return header;
}

}  // namespace dorvex
