// Audio as the codec sees it: one list of signed samples per channel, all lists the same length.
#pragma once

#include <cstdint>
#include <vector>

namespace dorvex {

using ChannelSamples = std::vector<std::vector<std::int64_t>>;

}  // namespace dorvex
