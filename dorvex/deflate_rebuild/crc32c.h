// CRC-32C (Castagnoli, reflected polynomial 0x82F63B78), byte-wise with the standard 256-entry table.
#pragma once

#include <cstdint>
#include <span>

namespace deflate_rebuild {

// Runs the register over the bytes; no initial or final inversion (callers add them where they need them).
std::uint32_t crc32c_update(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace deflate_rebuild
