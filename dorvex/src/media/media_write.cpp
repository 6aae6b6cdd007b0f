#include "media/media_write.h"

#include <algorithm>
#include <vector>

#include "media/checked_audio_block.h"
#include "media/image_filter.h"
#include "media/pcm_samples.h"
#include "media/pcm_shuffle.h"
#include "util/io_error.h"
#include "util/little_endian.h"

namespace dorvex {
namespace {

constexpr std::uint64_t kNacBlockFrames = 4096;

void write_nac_blocks(SourceReader& source, const AudioInfo& audio, unsigned effort, ByteWriter& chunks) {
  const PcmFormat& format = audio.format;
  std::vector<std::uint8_t> pcm(kNacBlockFrames * format.frame_bytes());
  ChannelSamples samples = new_channel_buffers(format.channels, kNacBlockFrames);
  for (std::uint64_t left = audio.frame_count; left > 0;) {
    const std::uint64_t frames = std::min(left, kNacBlockFrames);
    const auto block_pcm = std::span(pcm).first(frames * format.frame_bytes());
    read_source_exact(source, block_pcm);
    pcm_to_samples(block_pcm, format, samples);
    const std::vector<std::uint8_t> block = encode_checked_audio_block(samples, format.bits_per_sample, effort);
    std::vector<std::uint8_t> framed;
    framed.reserve(4 + block.size());
    append_le(framed, static_cast<std::uint32_t>(block.size()));
    framed.insert(framed.end(), block.begin(), block.end());
    chunks.write(framed);
    left -= frames;
  }
}

void write_shuffled(SourceReader& source, const AudioInfo& audio, bool delta, ByteWriter& chunks) {
  const PcmFormat& format = audio.format;
  std::vector<std::uint8_t> pcm(kShuffleChunkFrames * format.frame_bytes());
  DeltaState state{};
  for (std::uint64_t left = audio.frame_count; left > 0;) {
    const std::uint64_t frames = std::min<std::uint64_t>(left, kShuffleChunkFrames);
    const auto chunk_pcm = std::span(pcm).first(frames * format.frame_bytes());
    read_source_exact(source, chunk_pcm);
    chunks.write(shuffle_pcm(chunk_pcm, format, delta, state));
    left -= frames;
  }
}

// The source bytes of the body.
std::uint64_t write_body(SourceReader& source, const MediaInfo& media, std::uint8_t method, unsigned effort,
                         ByteWriter& chunks) {
  if (const auto* image = std::get_if<ImageInfo>(&media)) {
    const ImageGeometry& geometry = image->geometry;
    std::vector<std::uint8_t> pixels(std::uint64_t{geometry.height} * geometry.row_stride);
    read_source_exact(source, pixels);
    chunks.write(image_filter_encode(pixels, geometry));
    return pixels.size();
  }
  const AudioInfo& audio = std::get<AudioInfo>(media);
  if (method == kAudioMethodNac) {
    write_nac_blocks(source, audio, effort, chunks);
  } else {
    write_shuffled(source, audio, method == kAudioMethodShuffleDelta, chunks);
  }
  return audio.frame_count * audio.format.frame_bytes();
}

}  // namespace

void write_media_filtered(SourceReader& source, std::uint64_t size, const MediaInfo& media, std::uint8_t method,
                          unsigned effort, ByteWriter& chunks) {
  const std::uint64_t data_offset = std::holds_alternative<ImageInfo>(media) ? std::get<ImageInfo>(media).data_offset
                                                                             : std::get<AudioInfo>(media).data_offset;
  copy_file_to_chunks(source, chunks, data_offset);
  const std::uint64_t body = write_body(source, media, method, effort, chunks);
  copy_file_to_chunks(source, chunks, size - data_offset - body);
}

}  // namespace dorvex
