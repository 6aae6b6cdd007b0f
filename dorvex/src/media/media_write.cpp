/*
 * Streams one media entry into chunks in file order: header bytes copied, body filtered, trailer
 * copied. Each byte is read once through the SourceReader, so its CRC sees each byte once. The
 * body takes one of three routes: the probe's kept body written as is when the file still matches
 * it, an image filtered whole in workspace buffers, or audio fed through a FillSource to the codec
 * or the byte-shuffle in bounded pieces. FillSource lets the same audio loops draw from the file
 * or from bytes already read while checking the kept body.
 */
#include "media/media_write.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "dorvex/io_error.h"
#include "media/checked_audio_block.h"
#include "media/image_filter.h"
#include "media/pcm_samples.h"
#include "media/pcm_shuffle.h"

namespace dorvex {
namespace {

constexpr std::uint64_t kNacBlockFrames = 4096;

// Fills the next piece of the body's source bytes: from the file, or from bytes already read.
using FillSource = std::function<void(std::span<std::uint8_t>)>;

void write_nac_blocks(const FillSource& fill, const AudioInfo& audio, unsigned effort, ByteWriter& chunks) {
  const PcmFormat& format = audio.format;
  // Sized for one full block; a shorter last block uses a prefix of it.
  std::vector<std::uint8_t> pcm(kNacBlockFrames * format.frame_bytes());
  ChannelSamples samples = new_channel_buffers(format.channels, kNacBlockFrames);
  CheckedAudioEncoder encoder(format.bits_per_sample, effort);
  std::vector<std::uint8_t> framed;
  for (std::uint64_t left = audio.frame_count; left > 0;) {
    // 10000 frames become blocks of 4096, 4096 and 1808 frames.
    const std::uint64_t frames = std::min(left, kNacBlockFrames);
    const auto block_pcm = std::span(pcm).first(frames * format.frame_bytes());
    fill(block_pcm);
    pcm_to_samples(block_pcm, format, samples);
    // framed is reused for every block, so it starts each block empty.
    framed.clear();
    encoder.append_framed(samples, framed);
    chunks.write(framed);
    left -= frames;
  }
}

void write_shuffled(const FillSource& fill, const AudioInfo& audio, bool delta, ByteWriter& chunks) {
  const PcmFormat& format = audio.format;
  std::vector<std::uint8_t> pcm(kShuffleChunkFrames * format.frame_bytes());
  // All channels start at 0 and the state carries across chunks, so differences run over chunk
  // borders as the unshuffle side expects.
  DeltaState state{};
  std::vector<std::uint8_t> planes;
  for (std::uint64_t left = audio.frame_count; left > 0;) {
    const std::uint64_t frames = std::min<std::uint64_t>(left, kShuffleChunkFrames);
    const auto chunk_pcm = std::span(pcm).first(frames * format.frame_bytes());
    fill(chunk_pcm);
    planes.clear();
    shuffle_pcm(chunk_pcm, format, delta, state, planes);
    chunks.write(planes);
    left -= frames;
  }
}

std::uint64_t body_source_bytes(const MediaInfo& media) {
  if (const auto* image = std::get_if<ImageInfo>(&media)) {
    // Widened to 64 bits before multiplying: height 100 and stride 300 give 30000 bytes.
    return std::uint64_t{image->geometry.height} * image->geometry.row_stride;
  }
  const AudioInfo& audio = std::get<AudioInfo>(media);
  // With 4-byte frames, 10000 frames give 40000 bytes.
  return audio.frame_count * audio.format.frame_bytes();
}

// Writes the body's pieces as the filter would have handed them over.
void write_pieces(const FilteredBody& body, ByteWriter& chunks) {
  std::size_t start = 0;
  // piece_ends are cumulative offsets: ends 100 and 250 write bytes 0 to 100, then 100 to 250.
  for (const std::size_t end : body.piece_ends) {
    chunks.write(std::span(body.bytes).subspan(start, end - start));
    start = end;
  }
}

// Reads the body's source bytes while they match what the kept body was made from: empty when all of them do;
// otherwise all of the source bytes as the file holds them now.
std::vector<std::uint8_t> read_unless_kept(SourceReader& source, const std::vector<std::uint8_t>& kept) {
  constexpr std::size_t kPiece = 262144;
  // An empty kept body allocates nothing and skips the loop, which counts as a match.
  std::vector<std::uint8_t> piece(std::min(kPiece, kept.size()));
  for (std::size_t at = 0; at < kept.size(); at += piece.size()) {
    const auto now = std::span(piece).first(std::min(piece.size(), kept.size() - at));
    read_source_exact(source, now);
    if (std::equal(now.begin(), now.end(), kept.begin() + static_cast<std::ptrdiff_t>(at))) continue;
    // Up to the mismatch, the bytes read equal kept's, so they are copied from kept; a 600000-byte
    // body differing in the piece at 262144 copies 262144 bytes, then the piece just read, then
    // reads the last 75712.
    std::vector<std::uint8_t> current(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(at));
    current.resize(kept.size());
    std::copy(now.begin(), now.end(), current.begin() + static_cast<std::ptrdiff_t>(at));
    read_source_exact(source, std::span(current).subspan(at + now.size()));
    return current;
  }
  return {};
}

// Returns the source bytes of the body.
std::uint64_t write_body(SourceReader& source, const MediaInfo& media, std::uint8_t method, unsigned effort,
                         ByteWriter& chunks, MediaWorkspace& workspace, const FilteredBody* kept) {
  const std::uint64_t bytes = body_source_bytes(media);
  std::vector<std::uint8_t> current;
  std::size_t taken = 0;
  FillSource fill = [&source](std::span<std::uint8_t> out) { read_source_exact(source, out); };
  // A kept body of another length cannot match, so the file is filtered afresh.
  if (kept != nullptr && kept->source.size() == bytes) {
    current = read_unless_kept(source, kept->source);
    if (current.empty()) {
      write_pieces(*kept, chunks);
      return bytes;
    }
    // the file changed after the probe: filter what it holds now
    fill = [&current, &taken](std::span<std::uint8_t> out) {
      // Bytes of current are handed out in order, each exactly once, as the audio loops ask for
      // them.
      std::copy_n(current.begin() + static_cast<std::ptrdiff_t>(taken), out.size(), out.begin());
      taken += out.size();
    };
  }
  if (const auto* image = std::get_if<ImageInfo>(&media)) {
    // current is filled here only when no kept body was compared; after a mismatch it already
    // holds the whole body.
    if (current.empty()) {
      current = workspace.take(static_cast<std::size_t>(bytes));
      current.resize(static_cast<std::size_t>(bytes));
      fill(current);
    }
    std::vector<std::uint8_t> filtered = workspace.take(current.size());
    image_filter_encode(current, image->geometry, filtered);
    chunks.write(filtered);
    workspace.give_back(std::move(filtered));
    workspace.give_back(std::move(current));
    return bytes;
  }
  const AudioInfo& audio = std::get<AudioInfo>(media);
  if (method == kAudioMethodNac) {
    write_nac_blocks(fill, audio, effort, chunks);
  } else {
    write_shuffled(fill, audio, method == kAudioMethodShuffleDelta, chunks);
  }
  return bytes;
}

}  // namespace

void write_media_filtered(SourceReader& source, std::uint64_t size, const MediaInfo& media, std::uint8_t method,
                          unsigned effort, ByteWriter& chunks, MediaWorkspace& workspace, const FilteredBody* kept) {
  const std::uint64_t data_offset = std::holds_alternative<ImageInfo>(media) ? std::get<ImageInfo>(media).data_offset
                                                                             : std::get<AudioInfo>(media).data_offset;
  copy_file_to_chunks(source, chunks, data_offset);
  const std::uint64_t body = write_body(source, media, method, effort, chunks, workspace, kept);
  // The trailer is what remains: size 1000, offset 44 and a 900-byte body leave 56 bytes.
  copy_file_to_chunks(source, chunks, size - data_offset - body);
}

}  // namespace dorvex
