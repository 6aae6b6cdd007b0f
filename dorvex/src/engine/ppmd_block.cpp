#include "engine/ppmd_block.h"

#include "util/io_error.h"

namespace dorvex {
namespace {

IoError ppmd_not_available() {
  return IoError(IoErrorKind::Unsupported, "PPMd blocks are not supported by this build of dorvex");
}

}  // namespace

std::unique_ptr<BlockEncoder> make_ppmd_encoder(FrameWriter&, std::uint8_t, std::uint32_t) {
  throw ppmd_not_available();
}

std::unique_ptr<BlockDecoder> make_ppmd_decoder(FrameReader&, std::uint8_t, std::uint32_t) {
  throw ppmd_not_available();
}

}  // namespace dorvex
