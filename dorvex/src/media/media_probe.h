// Decides whether a media filter pays for a detected file, and which one: every candidate filter is tried on
// sample windows of the data (at most 3 MiB of audio or 4 MiB of pixel rows) and weighed against plain zstd at
// level 3. Runs on the calling thread; its compressors are single-threaded.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "media/filtered_body.h"
#include "media/media_info.h"
#include "media/media_workspace.h"
#include "media/seekable_file.h"

namespace dorvex {

struct ProbeResult {
  bool use_filter = false;
  std::uint8_t method = 0;  // the method id to use when use_filter is set
  bool operator==(const ProbeResult&) const = default;
};

// `media` is AudioInfo or ImageInfo. A filter is used only when it saves more than 2 % against plain zstd;
// on equal estimates the earlier candidate wins (image: MED; 8-bit audio: NAC, Shuf+Delta; other audio: NAC,
// Shuffle, Shuf+Delta). Reads the file directly and seeks it back to offset 0. Throws IoError on a read, seek
// or zstd error and on an audio block that fails its self-check.
ProbeResult probe_media_filters(SeekableFile& file, const MediaInfo& media, unsigned effort);

// The same decision, with the filtered body when the probe made all of it: the chosen filter's output over the
// whole of the samples or pixels (audio of at most 3 MiB, pictures of at most 4 MiB of rows). `workspace`
// serves the files of a run one after another; a body handed back to it once written lends it its buffers.
// `between_steps` (a job's checkpoint, which may throw to stop the probe) is called after each block of
// audio a candidate has encoded or counted.
struct MediaProbe {
  ProbeResult decision;
  std::optional<FilteredBody> body;
};
MediaProbe probe_media(SeekableFile& file, const MediaInfo& media, unsigned effort, MediaWorkspace& workspace,
                       const std::function<void()>& between_steps = {});

}  // namespace dorvex
