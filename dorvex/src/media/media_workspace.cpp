/*
 * Pools byte buffers and one zstd counter across files: take prefers a spare that already holds
 * the size, and give_back keeps at most eight, favouring the larger ones.
 */
#include "media/media_workspace.h"

#include <algorithm>
#include <utility>

namespace dorvex {

ZstdSizeCounter& MediaWorkspace::counter() {
  if (!counter_) counter_.emplace();
  return *counter_;
}

std::vector<std::uint8_t> MediaWorkspace::take(std::size_t size) {
  std::vector<std::uint8_t> buffer = best_spare(size);
  if (buffer.capacity() < size) {
    // A spare that is too small is freed, not grown; with no spares a 10-byte request reserves
    // 4460544 bytes.
    buffer = {};
    buffer.reserve(std::max(size, kUsualLargest));
  }
  return buffer;
}

std::vector<std::uint8_t> MediaWorkspace::best_spare(std::size_t size) {
  if (spares_.empty()) return {};
  // Spares that fit rank first, smallest first; otherwise the largest wins: of spares of 1, 5 and
  // 8 MiB, a 4 MiB request gets the 5 MiB one.
  const auto fits_better = [size](const auto& a, const auto& b) {
    const bool a_fits = a.capacity() >= size;
    const bool b_fits = b.capacity() >= size;
    if (a_fits != b_fits) return a_fits;
    return a_fits ? a.capacity() < b.capacity() : a.capacity() > b.capacity();
  };
  const auto best = std::min_element(spares_.begin(), spares_.end(), fits_better);
  std::vector<std::uint8_t> buffer = std::move(*best);
  spares_.erase(best);
  return buffer;
}

void MediaWorkspace::give_back(std::vector<std::uint8_t> buffer) {
  if (buffer.capacity() == 0 || buffer.capacity() > kLargestKept) return;
  // Capacity is what is worth keeping; clear drops the contents and keeps it.
  buffer.clear();
  if (spares_.size() == kMostSpares) {
    // keep the larger ones
    const auto smallest = std::min_element(spares_.begin(), spares_.end(),
                                           [](const auto& a, const auto& b) { return a.capacity() < b.capacity(); });
    if (smallest->capacity() >= buffer.capacity()) return;
    *smallest = std::move(buffer);
    return;
  }
  spares_.push_back(std::move(buffer));
}

void MediaWorkspace::give_back(FilteredBody body) {
  give_back(std::move(body.bytes));
  give_back(std::move(body.source));
}

}  // namespace dorvex
