#include "media/checked_audio_block.h"

#include "nac/nac_decoder.h"
#include "nac/nac_encoder.h"
#include "util/io_error.h"
#include "util/little_endian.h"

namespace dorvex {
namespace {

bool decodes_to(const std::vector<std::uint8_t>& block, const ChannelSamples& samples, unsigned bits_per_sample) {
  try {
    return nac_decode_block(block, static_cast<unsigned>(samples.size()), bits_per_sample, samples.front().size()) ==
           samples;
  } catch (const AudioBlockError&) {
    return false;
  }
}

}  // namespace

std::vector<std::uint8_t> encode_checked_audio_block(const ChannelSamples& samples, unsigned bits_per_sample,
                                                     unsigned effort) {
  for (const bool verbatim_only : {false, true}) {
    std::vector<std::uint8_t> block = nac_encode_block(samples, bits_per_sample, effort, verbatim_only);
    if (decodes_to(block, samples, bits_per_sample)) return block;
  }
  throw IoError(IoErrorKind::Other,
                "internal error: audio codec self-check failed (use -mc- to disable media filters)");
}

std::vector<std::uint8_t> framed_audio_block(const ChannelSamples& samples, unsigned bits_per_sample, unsigned effort) {
  const std::vector<std::uint8_t> block = encode_checked_audio_block(samples, bits_per_sample, effort);
  std::vector<std::uint8_t> framed;
  framed.reserve(4 + block.size());
  append_le(framed, static_cast<std::uint32_t>(block.size()));
  framed.insert(framed.end(), block.begin(), block.end());
  return framed;
}

}  // namespace dorvex
