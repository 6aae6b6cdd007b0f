// Recognises uncompressed PCM audio (WAV, AIFF, MOD) and uncompressed BMP images whose samples or pixels form
// one contiguous run of fixed-size frames or rows. Never fails: read errors and malformed or unsupported
// headers give NoMedia.
#pragma once

#include <cstdint>

#include "media/media_info.h"
#include "media/seekable_file.h"

namespace dorvex {

// Reads `file` from its start; `size` is the size recorded for the entry. Leaves the file at offset 0 (NoMedia
// when that last seek fails).
MediaInfo detect_media(SeekableFile& file, std::uint64_t size);

// The last step of the WAV and AIFF paths: AudioInfo when the channels (1..8) and bits (8, 16, 24, 32) are
// handled and the whole frames of the data cover at least 4096 bytes.
MediaInfo pcm_layout(MediaContainer container, std::uint64_t data_offset, std::uint64_t data_length,
                     std::uint16_t channels, std::uint16_t bits_per_sample, bool big_endian, bool signed_samples);

}  // namespace dorvex
