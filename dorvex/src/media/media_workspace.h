// What filtering media files keeps from one file to the next: the zstd context that sizes the probe's estimates
// and the byte buffers of its sample windows, filtered bodies and pictures. Memory that is set up once per run
// rather than once per file and candidate spares the system the work of handing out fresh pages, which costs
// more than filtering them on some machines. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "media/filtered_body.h"
#include "media/zstd_size.h"

namespace dorvex {

class MediaWorkspace {
 public:
  // Made on first use; throws IoError of kind Other when zstd cannot start.
  ZstdSizeCounter& counter();

  // An empty buffer for `size` bytes: of those handed back before, the smallest that holds them, else the
  // largest. A buffer that has to grow grows to the largest window or body the probe makes, so that it grows
  // once per run: the room it is given costs nothing until it is written.
  std::vector<std::uint8_t> take(std::size_t size);
  // Buffers far beyond the usual largest are let go at once rather than held for the rest of the run.
  void give_back(std::vector<std::uint8_t> buffer);
  // The body's buffers, once it is written or has lost.
  void give_back(FilteredBody body);

 private:
  static constexpr std::size_t kMostSpares = 8;
  // 4 MiB of pixel rows, or a codec body of 3 MiB of samples with room for verbatim blocks
  static constexpr std::size_t kUsualLargest = 4194304 + 262144 + 4096;
  static constexpr std::size_t kLargestKept = 4 * kUsualLargest;

  std::vector<std::uint8_t> best_spare(std::size_t size);

  std::optional<ZstdSizeCounter> counter_;
  std::vector<std::vector<std::uint8_t>> spares_;
};

}  // namespace dorvex
