/*
 * Encodes audio blocks and proves each one by decoding it back into a buffer kept between calls.
 * The normal encoding is tried first, then a verbatim-only one. A block is returned only when its
 * decoding equals the input samples, and append_framed puts a u32 length before it.
 */
#include "media/checked_audio_block.h"

#include "dorvex/io_error.h"
#include "nac/nac_decoder.h"
#include "util/little_endian.h"

namespace dorvex {

bool CheckedAudioEncoder::decodes_to(const std::vector<std::uint8_t>& block, const ChannelSamples& samples) {
  try {
    nac_decode_block_into(block, static_cast<unsigned>(samples.size()), bits_per_sample_, samples.front().size(),
                          decoded_);
    return decoded_ == samples;
  } catch (const AudioBlockError&) {
    // A block the decoder rejects counts as a mismatch, so encode still goes on to the verbatim
    // attempt instead of failing at once.
    return false;
  }
}

std::vector<std::uint8_t> CheckedAudioEncoder::encode(const ChannelSamples& samples) {
  for (const bool verbatim_only : {false, true}) {
    std::vector<std::uint8_t> block = encoder_.encode(samples, bits_per_sample_, effort_, verbatim_only);
    if (decodes_to(block, samples)) return block;
  }
  throw IoError(IoErrorKind::Other,
                "internal error: audio codec self-check failed (use -mc- to disable media filters)");
}

std::size_t CheckedAudioEncoder::append_framed(const ChannelSamples& samples, std::vector<std::uint8_t>& out) {
  const std::vector<std::uint8_t> block = encode(samples);
  append_le(out, static_cast<std::uint32_t>(block.size()));
  out.insert(out.end(), block.begin(), block.end());
  // The 4 counts the length prefix that precedes the block.
  return 4 + block.size();
}

}  // namespace dorvex
