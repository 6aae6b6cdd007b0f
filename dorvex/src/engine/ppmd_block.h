// The PPMd variant I engine of method-2 blocks: the coder of engine/ppmd behind the block interfaces.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/block_codec.h"
#include "engine/frames.h"

namespace dorvex {

// order 2..16, memory size at least 2,064 bytes (checked by the caller); restoration method restart.
std::unique_ptr<BlockEncoder> make_ppmd_encoder(FrameWriter& out, std::uint8_t order, std::uint32_t memory_size);
// The decoder reads its input byte by byte through FrameReader::read_u8.
std::unique_ptr<BlockDecoder> make_ppmd_decoder(FrameReader& in, std::uint8_t order, std::uint32_t memory_size);

}  // namespace dorvex
