#include "media/media_probe.h"

#include <algorithm>
#include <vector>

#include "media/checked_audio_block.h"
#include "media/image_filter.h"
#include "media/pcm_samples.h"
#include "media/pcm_shuffle.h"
#include "media/zstd_size.h"
#include "util/io_error.h"

namespace dorvex {
namespace {

constexpr std::uint64_t kWholeAudioLimit = 3145728;
constexpr std::uint64_t kAudioWindowBytes = 786432;
constexpr std::uint64_t kImageWindowBytes = 4194304;
constexpr std::size_t kRawPiece = 65536;
constexpr std::size_t kNacBlockFrames = 4096;
constexpr unsigned kWindowPercents[] = {5, 45, 85};

struct Candidate {
  std::uint8_t method;
  std::uint64_t estimate = 0;
};

std::vector<std::uint8_t> read_window(SeekableFile& file, std::uint64_t offset, std::uint64_t size) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!read_exact_at(file, offset, bytes)) throw IoError(IoErrorKind::Other, "cannot read the media data");
  return bytes;
}

std::uint64_t raw_estimate(std::span<const std::uint8_t> window) {
  ZstdSizeCounter counter;
  for (std::size_t at = 0; at < window.size(); at += kRawPiece) {
    counter.feed(window.subspan(at, std::min(kRawPiece, window.size() - at)));
  }
  return counter.finish();
}

// floor(frames * percent / 100) without overflow
std::uint64_t share_of(std::uint64_t frames, unsigned percent) {
  return frames / 100 * percent + frames % 100 * percent / 100;
}

struct Window {
  std::uint64_t first_frame;
  std::uint64_t frames;
};

std::vector<Window> audio_windows(std::uint64_t frames, unsigned frame_bytes) {
  if (frames <= kWholeAudioLimit / frame_bytes) return {{0, frames}};
  const std::uint64_t width = kAudioWindowBytes / frame_bytes;
  std::vector<Window> windows;
  for (const unsigned percent : kWindowPercents) windows.push_back({std::min(frames - width, share_of(frames, percent)), width});
  return windows;
}

std::uint64_t nac_estimate(std::span<const std::uint8_t> window, const PcmFormat& format, unsigned effort) {
  const std::size_t frame_bytes = format.frame_bytes();
  const std::size_t frames = window.size() / frame_bytes;
  ChannelSamples samples = new_channel_buffers(format.channels, kNacBlockFrames);
  std::uint64_t estimate = 0;
  for (std::size_t first = 0; first < frames; first += kNacBlockFrames) {
    const std::size_t count = std::min(kNacBlockFrames, frames - first);
    pcm_to_samples(window.subspan(first * frame_bytes, count * frame_bytes), format, samples);
    estimate += 4 + encode_checked_audio_block(samples, format.bits_per_sample, effort).size();
  }
  return estimate;
}

std::uint64_t shuffle_estimate(std::span<const std::uint8_t> window, const PcmFormat& format, bool delta) {
  const std::size_t frame_bytes = format.frame_bytes();
  const std::size_t frames = window.size() / frame_bytes;
  DeltaState state{};
  ZstdSizeCounter counter;
  for (std::size_t first = 0; first < frames; first += kShuffleChunkFrames) {
    const std::size_t count = std::min(kShuffleChunkFrames, frames - first);
    counter.feed(shuffle_pcm(window.subspan(first * frame_bytes, count * frame_bytes), format, delta, state));
  }
  return counter.finish();
}

ProbeResult choose(const std::vector<Candidate>& candidates, std::uint64_t raw) {
  // strictly smaller wins, so an earlier candidate keeps a tie
  const Candidate* best = &candidates.front();
  for (const Candidate& candidate : candidates) {
    if (candidate.estimate < best->estimate) best = &candidate;
  }
  const bool pays = static_cast<double>(raw) * 0.98 > static_cast<double>(best->estimate);
  return {pays, pays ? best->method : std::uint8_t{0}};
}

ProbeResult probe_audio(SeekableFile& file, const AudioInfo& audio, unsigned effort) {
  const PcmFormat& format = audio.format;
  std::vector<Candidate> candidates;
  candidates.push_back({kAudioMethodNac});
  if (format.bits_per_sample != 8) candidates.push_back({kAudioMethodShuffle});
  candidates.push_back({kAudioMethodShuffleDelta});
  std::uint64_t raw = 0;
  for (const Window& window : audio_windows(audio.frame_count, format.frame_bytes())) {
    const std::vector<std::uint8_t> bytes = read_window(file, audio.data_offset + window.first_frame * format.frame_bytes(),
                                                        window.frames * format.frame_bytes());
    raw += raw_estimate(bytes);
    for (Candidate& candidate : candidates) {
      switch (candidate.method) {
        case kAudioMethodNac:
          candidate.estimate += nac_estimate(bytes, format, effort);
          break;
        default:
          candidate.estimate += shuffle_estimate(bytes, format, candidate.method == kAudioMethodShuffleDelta);
      }
    }
  }
  return choose(candidates, raw);
}

ProbeResult probe_image(SeekableFile& file, const ImageInfo& image) {
  ImageGeometry window = image.geometry;
  window.height = window.row_stride <= kImageWindowBytes
                      ? std::min<std::uint32_t>(static_cast<std::uint32_t>(kImageWindowBytes / window.row_stride), window.height)
                      : 1;
  const std::vector<std::uint8_t> rows =
      read_window(file, image.data_offset, std::uint64_t{window.height} * window.row_stride);
  return choose({{kImageMethodMed, zstd_size(image_filter_encode(rows, window))}}, zstd_size(rows));
}

}  // namespace

ProbeResult probe_media_filters(SeekableFile& file, const MediaInfo& media, unsigned effort) {
  ProbeResult result;
  if (const auto* audio = std::get_if<AudioInfo>(&media)) {
    result = probe_audio(file, *audio, effort);
  } else if (const auto* image = std::get_if<ImageInfo>(&media)) {
    result = probe_image(file, *image);
  } else {
    throw IoError(IoErrorKind::InvalidInput, "not a media file");
  }
  if (!file.seek(0)) throw IoError(IoErrorKind::Other, "cannot seek the media file");
  return result;
}

}  // namespace dorvex
