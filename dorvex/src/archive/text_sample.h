// The sample of a text block that the engine trials compress: up to 1 MiB from each quarter of the ordered
// group, read from the files onward from that quarter's first one, 4 MiB at most in all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/source_entry.h"

namespace dorvex {

inline constexpr std::size_t kTextSampleQuarter = 1 << 20;

// Files that cannot be opened are passed over; a read error ends that file's part of the sample.
std::vector<std::uint8_t> collect_text_sample(const std::vector<std::size_t>& group,
                                              const std::vector<SourceEntry>& entries);

}  // namespace dorvex
