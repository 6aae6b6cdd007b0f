// Helpers of the media archive tests: the filter each entry of an archive was stored with, a sine wave as PCM
// bytes, and packing a folder with a chosen media_filters setting.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dorvex/archive_options.h"

namespace dorvex::testing {

struct StoredFilter {
  std::uint8_t filter_class = 0;
  std::uint8_t method = 0;
  friend bool operator==(const StoredFilter&, const StoredFilter&) = default;
};

// Every file entry of the archive by name, with its filter (none for a plain entry); data skipped, end verified.
std::map<std::string, std::optional<StoredFilter>> stored_filters(const std::filesystem::path& archive);

// `frames` frames of a sine tone (a different phase per channel) in the given layout.
std::vector<std::uint8_t> sine_pcm(std::size_t frames, unsigned channels, unsigned bits, bool big_endian = false);

// Options for packing the sources at the level (0-5) with the media filter setting.
ArchiveOptions media_pack_options(const std::filesystem::path& archive, const std::vector<std::filesystem::path>& sources,
                                  std::uint8_t level, MediaFilters media_filters);

}  // namespace dorvex::testing
