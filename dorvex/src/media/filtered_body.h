// A media entry's filtered body as the probe already made it, for the writer to store instead of filtering
// the same bytes again. Kept only when the probe's one window held all of the entry's samples or pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dorvex {

struct FilteredBody {
  std::vector<std::uint8_t> source;  // the samples or pixels it was made from, to check against the file's
  std::vector<std::uint8_t> bytes;
  // Where each of the writer's writes ends: the chunk stream's cuts depend on them.
  std::vector<std::size_t> piece_ends;

  // Marks the end of a piece that was appended to `bytes`.
  void end_piece() { piece_ends.push_back(bytes.size()); }
};

}  // namespace dorvex
