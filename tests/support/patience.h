// How long a test waits for something it expects to happen. Generous on purpose: a busy or slow machine makes
// a test slower, never red; only a fault that keeps the event from happening makes a test wait this long.
#pragma once

#include <chrono>

namespace qv::testing {

inline constexpr std::chrono::milliseconds kPatience = std::chrono::minutes(5);

}  // namespace qv::testing
