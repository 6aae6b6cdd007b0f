// The per-format checks behind detect_media; each reads what it needs and gives NoMedia on any problem.
#pragma once

#include <cstdint>

#include "media/media_info.h"
#include "media/seekable_file.h"

namespace dorvex {

MediaInfo walk_wav_chunks(SeekableFile& file, std::uint64_t size);
MediaInfo walk_aiff_chunks(SeekableFile& file, std::uint64_t size, bool aifc);
MediaInfo check_bmp(SeekableFile& file, std::uint64_t size);
MediaInfo check_mod(SeekableFile& file, std::uint64_t size);

}  // namespace dorvex
