// The "MED" image filter: a BMP pixel array split into byte planes, blue and red taken relative to green,
// each plane replaced by its residuals against the median edge predictor; row padding kept after the planes.
// Pure functions; both directions hold the planes and the whole array in memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "media/media_info.h"

namespace dorvex {

// bits_per_pixel / 8 zero-filled planes of width x height bytes.
std::vector<std::vector<std::uint8_t>> new_plane_buffers(const ImageGeometry& geometry);

// Both take exactly height x row_stride bytes (std::invalid_argument otherwise, or when the stride is narrower
// than a row of pixels) and return as many.
std::vector<std::uint8_t> image_filter_encode(std::span<const std::uint8_t> pixels, const ImageGeometry& geometry);
std::vector<std::uint8_t> image_filter_decode(std::span<const std::uint8_t> filtered, const ImageGeometry& geometry);

// The same filtering into `filtered`, whose memory is reused: it ends up holding exactly the filtered bytes.
void image_filter_encode(std::span<const std::uint8_t> pixels, const ImageGeometry& geometry,
                         std::vector<std::uint8_t>& filtered);

// The median edge predictor from the left (a), upper (b) and upper-left (c) neighbours.
inline std::uint8_t median_edge_prediction(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  const std::uint8_t low = a < b ? a : b;
  const std::uint8_t high = a < b ? b : a;
  if (c >= high) return low;
  if (c <= low) return high;
  return static_cast<std::uint8_t>(a + b - c);
}

}  // namespace dorvex
