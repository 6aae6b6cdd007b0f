// Two doubles side by side in one SSE register (a vector type of gcc and clang), for the encoder's hot sums:
// lane-wise arithmetic rounds exactly as the scalar operations do, so results do not depend on the pairing.
#pragma once

#include <cstring>

namespace dorvex {

using DoublePair = double __attribute__((vector_size(16)));

inline DoublePair load_pair(const double* at) {
  DoublePair pair;
  std::memcpy(&pair, at, sizeof pair);
  return pair;
}

inline void store_pair(double* at, DoublePair pair) { std::memcpy(at, &pair, sizeof pair); }

}  // namespace dorvex
