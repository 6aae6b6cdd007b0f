// Writes the filtered stream of a media entry: the file's header bytes unchanged, the samples or pixels
// through the chosen filter, the rest of the file unchanged. Audio goes in bounded pieces (4096 frames per
// codec block, 32768 frames per shuffle chunk); an image is filtered whole. Every codec block is decoded
// again and compared before it is stored.
#pragma once

#include <cstdint>

#include "media/filtered_body.h"
#include "media/media_info.h"
#include "media/media_workspace.h"
#include "media/source_reader.h"
#include "util/byte_stream.h"

namespace dorvex {

// `source` is at offset 0 with `size` bytes to deliver; `media` is AudioInfo or ImageInfo within that size.
// Writes everything but the chunk stream's end marker into `chunks`. `kept`, the probe's body for this method
// and effort, is written in place of filtering when the file still holds the bytes it was made from; a picture
// is filtered in buffers of `workspace`. Throws IoError: the source's read errors, the writer's, and the codec's
// self-check failure.
void write_media_filtered(SourceReader& source, std::uint64_t size, const MediaInfo& media, std::uint8_t method,
                          unsigned effort, ByteWriter& chunks, MediaWorkspace& workspace,
                          const FilteredBody* kept = nullptr);

}  // namespace dorvex
