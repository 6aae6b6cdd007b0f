#include "media/media_probe.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "dorvex/io_error.h"
#include "media/checked_audio_block.h"
#include "media/image_filter.h"
#include "media/pcm_samples.h"
#include "media/pcm_shuffle.h"
#include "media/zstd_size.h"

namespace dorvex {
namespace {

constexpr std::uint64_t kWholeAudioLimit = 3145728;
constexpr std::uint64_t kAudioWindowBytes = 786432;
constexpr std::uint64_t kImageWindowBytes = 4194304;
constexpr std::size_t kRawPiece = 65536;
constexpr std::size_t kNacBlockFrames = 4096;
constexpr unsigned kWindowPercents[] = {5, 45, 85};

std::vector<std::uint8_t> read_window(SeekableFile& file, std::uint64_t offset, std::uint64_t size,
                                      MediaWorkspace& workspace) {
  std::vector<std::uint8_t> bytes = workspace.take(static_cast<std::size_t>(size));
  bytes.resize(static_cast<std::size_t>(size));
  if (!read_exact_at(file, offset, bytes)) throw IoError(IoErrorKind::Other, "cannot read the media data");
  return bytes;
}

// The leading candidate. Estimates only grow as their data goes through, so a candidate drops out as soon as
// its partial size shows it cannot win: it needs a strictly smaller estimate, or an equal one and an earlier
// place in the candidate order. The decision is the one that complete estimates give.
class Standings {
 public:
  explicit Standings(MediaWorkspace& workspace) : workspace_(workspace) {}

  bool beaten(std::uint64_t partial, unsigned place) const {
    return leader_ && (partial > best_ || (partial == best_ && place > leader_place_));
  }

  void enter(std::uint8_t method, unsigned place, std::uint64_t estimate, std::optional<FilteredBody> body) {
    if (beaten(estimate, place)) return drop(std::move(body));
    leader_ = method;
    leader_place_ = place;
    best_ = estimate;
    std::swap(body_, body);
    drop(std::move(body));
  }

  // A body that lost hands its buffers back.
  void drop(std::optional<FilteredBody> body) {
    if (body) workspace_.give_back(std::move(*body));
  }

  // A filter must save more than 2 % against the plain zstd estimate; a partial plain size that already shows
  // this settles it, as the plain estimate only grows.
  bool filter_pays(std::uint64_t raw) const { return static_cast<double>(raw) * 0.98 > static_cast<double>(best_); }

  // `source`: the bytes the leader's body was made from, when it kept one.
  MediaProbe result(bool pays, std::vector<std::uint8_t> source) {
    if (!pays) drop(std::exchange(body_, std::nullopt));
    if (!body_) {
      workspace_.give_back(std::move(source));
      return pays ? MediaProbe{{true, *leader_}, std::nullopt} : MediaProbe{};
    }
    body_->source = std::move(source);
    return {{true, *leader_}, std::move(body_)};
  }

 private:
  MediaWorkspace& workspace_;
  std::optional<std::uint8_t> leader_;
  unsigned leader_place_ = 0;
  std::uint64_t best_ = 0;
  std::optional<FilteredBody> body_;
};

// Whether a filter pays, reading the plain zstd size of `windows` only until the answer is certain.
bool filter_pays(const std::vector<std::vector<std::uint8_t>>& windows, const Standings& standings,
                 ZstdSizeCounter& counter) {
  std::uint64_t raw = 0;
  for (const auto& window : windows) {
    counter.restart();
    for (std::size_t at = 0; at < window.size(); at += kRawPiece) {
      counter.feed(std::span(window).subspan(at, std::min(kRawPiece, window.size() - at)));
      if (standings.filter_pays(raw + counter.size())) return true;
    }
    raw += counter.finish();
  }
  return standings.filter_pays(raw);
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
  for (const unsigned percent : kWindowPercents) {
    windows.push_back({std::min(frames - width, share_of(frames, percent)), width});
  }
  return windows;
}

// The windows' audio, and where the filtered body is kept: only when the one window is all of the audio. One
// zstd context serves every estimate.
struct AudioSample {
  const PcmFormat& format;
  std::vector<std::vector<std::uint8_t>> windows;
  bool whole = false;
  MediaWorkspace& workspace;
  const std::function<void()>& between_steps;

  void step_done() const {
    if (between_steps) between_steps();
  }

  std::optional<FilteredBody> new_body() const {
    if (!whole) return std::nullopt;
    // a shuffled body is as large as its source, a NAC body at most a little larger (verbatim blocks and a
    // side channel one bit wider)
    const std::size_t largest = windows.front().size() + windows.front().size() / 16 + 4096;
    FilteredBody body;
    body.bytes = workspace.take(largest);
    body.bytes.reserve(largest);
    return body;
  }
};

// NAC counts its own bytes: a 4-byte length and the block, each block encoded and checked as it is written.
void enter_nac(const AudioSample& sample, unsigned effort, unsigned place, Standings& standings) {
  const std::size_t frame_bytes = sample.format.frame_bytes();
  std::optional<FilteredBody> body = sample.new_body();
  std::vector<std::uint8_t> scratch;  // the block when no body is kept
  ChannelSamples samples = new_channel_buffers(sample.format.channels, kNacBlockFrames);
  CheckedAudioEncoder encoder(sample.format.bits_per_sample, effort);
  std::uint64_t estimate = 0;
  for (const auto& window : sample.windows) {
    const std::size_t frames = window.size() / frame_bytes;
    for (std::size_t first = 0; first < frames; first += kNacBlockFrames) {
      const std::size_t count = std::min(kNacBlockFrames, frames - first);
      pcm_to_samples(std::span(window).subspan(first * frame_bytes, count * frame_bytes), sample.format, samples);
      scratch.clear();
      estimate += encoder.append_framed(samples, body ? body->bytes : scratch);
      if (standings.beaten(estimate, place)) return standings.drop(std::move(body));
      if (body) body->end_piece();
      sample.step_done();
    }
  }
  standings.enter(kAudioMethodNac, place, estimate, std::move(body));
}

// The shuffles count the zstd size of the planes, chunk by chunk from each window's start.
void enter_shuffle(AudioSample& sample, std::uint8_t method, unsigned place, Standings& standings) {
  const std::size_t frame_bytes = sample.format.frame_bytes();
  const bool delta = method == kAudioMethodShuffleDelta;
  std::optional<FilteredBody> body = sample.new_body();
  std::vector<std::uint8_t> scratch;  // the planes when no body is kept
  std::vector<std::uint8_t>& planes = body ? body->bytes : scratch;
  std::uint64_t estimate = 0;
  for (const auto& window : sample.windows) {
    const std::size_t frames = window.size() / frame_bytes;
    DeltaState state{};
    ZstdSizeCounter& counter = sample.workspace.counter();
    counter.restart();
    for (std::size_t first = 0; first < frames; first += kShuffleChunkFrames) {
      const std::size_t count = std::min(kShuffleChunkFrames, frames - first);
      scratch.clear();
      const std::size_t start = planes.size();
      shuffle_pcm(std::span(window).subspan(first * frame_bytes, count * frame_bytes), sample.format, delta, state,
                  planes);
      counter.feed(std::span(planes).subspan(start));
      if (standings.beaten(estimate + counter.size(), place)) return standings.drop(std::move(body));
      if (body) body->end_piece();
      sample.step_done();
    }
    estimate += counter.finish();
  }
  standings.enter(method, place, estimate, std::move(body));
}

MediaProbe probe_audio(SeekableFile& file, const AudioInfo& audio, unsigned effort, MediaWorkspace& workspace,
                       const std::function<void()>& between_steps) {
  const PcmFormat& format = audio.format;
  const std::vector<Window> windows = audio_windows(audio.frame_count, format.frame_bytes());
  AudioSample sample{format, {}, windows.size() == 1, workspace, between_steps};
  for (const Window& window : windows) {
    sample.windows.push_back(read_window(file, audio.data_offset + window.first_frame * format.frame_bytes(),
                                         window.frames * format.frame_bytes(), workspace));
  }
  // Places in the candidate order: NAC, Shuffle (not for 8-bit audio), Shuf+Delta. NAC goes first as it wins
  // most often, and Shuf+Delta before Shuffle as it is usually the smaller, so that the others stop early.
  Standings standings(workspace);
  enter_nac(sample, effort, 0, standings);
  enter_shuffle(sample, kAudioMethodShuffleDelta, 2, standings);
  if (format.bits_per_sample != 8) enter_shuffle(sample, kAudioMethodShuffle, 1, standings);
  const bool pays = filter_pays(sample.windows, standings, workspace.counter());
  for (std::size_t i = 1; i < sample.windows.size(); ++i) workspace.give_back(std::move(sample.windows[i]));
  return standings.result(pays, std::move(sample.windows.front()));
}

MediaProbe probe_image(SeekableFile& file, const ImageInfo& image, MediaWorkspace& workspace) {
  ImageGeometry window = image.geometry;
  if (window.row_stride <= kImageWindowBytes) {
    window.height = std::min(static_cast<std::uint32_t>(kImageWindowBytes / window.row_stride), window.height);
  } else {
    window.height = 1;
  }
  std::vector<std::vector<std::uint8_t>> rows;
  rows.push_back(read_window(file, image.data_offset, std::uint64_t{window.height} * window.row_stride, workspace));
  std::vector<std::uint8_t> filtered = workspace.take(rows.front().size());
  image_filter_encode(rows.front(), window, filtered);
  ZstdSizeCounter& counter = workspace.counter();
  counter.restart();
  counter.feed(filtered);
  const std::uint64_t estimate = counter.finish();
  std::optional<FilteredBody> body;
  if (window.height == image.geometry.height) {
    body.emplace();
    body->bytes = std::move(filtered);
    body->piece_ends.push_back(body->bytes.size());
  } else {
    workspace.give_back(std::move(filtered));
  }
  Standings standings(workspace);
  standings.enter(kImageMethodMed, 0, estimate, std::move(body));
  const bool pays = filter_pays(rows, standings, counter);
  return standings.result(pays, std::move(rows.front()));
}

}  // namespace

MediaProbe probe_media(SeekableFile& file, const MediaInfo& media, unsigned effort, MediaWorkspace& workspace,
                       const std::function<void()>& between_steps) {
  MediaProbe result;
  if (const auto* audio = std::get_if<AudioInfo>(&media)) {
    result = probe_audio(file, *audio, effort, workspace, between_steps);
  } else if (const auto* image = std::get_if<ImageInfo>(&media)) {
    result = probe_image(file, *image, workspace);
  } else {
    throw IoError(IoErrorKind::InvalidInput, "not a media file");
  }
  if (!file.seek(0)) throw IoError(IoErrorKind::Other, "cannot seek the media file");
  return result;
}

ProbeResult probe_media_filters(SeekableFile& file, const MediaInfo& media, unsigned effort) {
  MediaWorkspace workspace;
  return probe_media(file, media, effort, workspace).decision;
}

}  // namespace dorvex
