/*
 * Turns a pixel array reversibly into planes of prediction residuals, one plane per byte of a
 * pixel, followed by every row's padding, so the output keeps the input's size. Encoding works one
 * row at a time: it splits the row into planes, subtracts green from blue and red, and then
 * predicts each value from neighbours already seen. Decoding rebuilds the planes in scan order,
 * adds green back and interleaves them again. Both sides need the same geometry, which
 * check_geometry holds them to.
 */
#include "media/image_filter.h"

#include <algorithm>
#include <stdexcept>

namespace dorvex {
namespace {

void check_geometry(std::span<const std::uint8_t> bytes, const ImageGeometry& geometry) {
  // Only 1, 3 or 4 bytes a pixel match the plane layout and the colour transform.
  const unsigned planes = geometry.pixel_bytes();
  if (planes != 1 && planes != 3 && planes != 4) throw std::invalid_argument("unsupported bits per pixel");
  if (std::uint64_t{geometry.width} * planes > geometry.row_stride) {
    throw std::invalid_argument("row stride narrower than a row of pixels");
  }
  // The span must be exactly height rows of row_stride bytes, with the last row's padding
  // included.
  if (bytes.size() != std::uint64_t{geometry.height} * geometry.row_stride) {
    throw std::invalid_argument("pixel array does not match the image geometry");
  }
}

// Written so that gcc turns it into byte-wise minimum, maximum, compare and select across a row.
std::uint8_t median_edge(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  // When the upper-left value c is at or above both neighbours this gives the smaller, when at or
  // below both the larger, else a + b - c: with a = 10 and b = 20, c = 5 gives 20, c = 25 gives
  // 10, and c = 15 gives 15.
  const std::uint8_t low = std::min(a, b);
  const std::uint8_t high = std::max(a, b);
  const auto between = static_cast<std::uint8_t>(a + b - c);
  const std::uint8_t unless_above = c <= low ? high : between;
  return c >= high ? low : unless_above;
}

// One row's residuals from its values and those of the row above (none for the first row): the left
// neighbour predicts in the first row, the one above in the first column, the median edge predictor elsewhere.
void predict_row(const std::uint8_t* row, const std::uint8_t* up, std::uint8_t* out, std::size_t width) {
  if (width == 0) return;
  if (up == nullptr) {
    // The first value is stored as it is, and the rest of the first row keep their difference from
    // the left neighbour, wrapping mod 256.
    out[0] = row[0];
    for (std::size_t x = 1; x < width; ++x) out[x] = static_cast<std::uint8_t>(row[x] - row[x - 1]);
    return;
  }
  // The first column is predicted from the value above.
  out[0] = static_cast<std::uint8_t>(row[0] - up[0]);
  for (std::size_t x = 1; x < width; ++x) {
    out[x] = static_cast<std::uint8_t>(row[x] - median_edge(row[x - 1], up[x], up[x - 1]));
  }
}

// The inverse, in scan order: every prediction reads values already rebuilt.
void unpredict_plane(std::uint8_t* plane, std::size_t width, std::size_t height) {
  if (width == 0) return;
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = plane + y * width;
    if (y == 0) {
      // Running sums undo the first row's left differences.
      for (std::size_t x = 1; x < width; ++x) row[x] = static_cast<std::uint8_t>(row[x] + row[x - 1]);
      continue;
    }
    const std::uint8_t* up = row - width;
    // The first column adds back the value above, as predict_row subtracted it.
    row[0] = static_cast<std::uint8_t>(row[0] + up[0]);
    for (std::size_t x = 1; x < width; ++x) {
      row[x] = static_cast<std::uint8_t>(row[x] + median_edge_prediction(row[x - 1], up[x], up[x - 1]));
    }
  }
}

// Blue and red relative to green (direction -1) or back (+1); a fourth byte stays as it is.
void colour_transform(std::span<std::uint8_t> planes, std::size_t plane_size, unsigned depth, int direction) {
  // A single plane has no colour to transform.
  if (depth < 3) return;
  std::uint8_t* blue = planes.data();
  const std::uint8_t* green = blue + plane_size;
  std::uint8_t* red = blue + 2 * plane_size;
  for (std::size_t i = 0; i < plane_size; ++i) {
    // Green is subtracted mod 256 for -1 and added back for +1, so the two calls cancel exactly;
    // green itself never changes, so decoding sees the same green that encoding used.
    const auto shift = static_cast<std::uint8_t>(green[i] * direction);
    blue[i] = static_cast<std::uint8_t>(blue[i] + shift);
    red[i] = static_cast<std::uint8_t>(red[i] + shift);
  }
}

}  // namespace

std::vector<std::vector<std::uint8_t>> new_plane_buffers(const ImageGeometry& geometry) {
  // Gives one zero-filled buffer of width * height bytes for each byte of a pixel.
  return std::vector<std::vector<std::uint8_t>>(
      geometry.pixel_bytes(), std::vector<std::uint8_t>(std::size_t{geometry.width} * geometry.height, 0));
}

std::vector<std::uint8_t> image_filter_encode(std::span<const std::uint8_t> pixels, const ImageGeometry& geometry) {
  std::vector<std::uint8_t> filtered;
  image_filter_encode(pixels, geometry, filtered);
  return filtered;
}

void image_filter_encode(std::span<const std::uint8_t> pixels, const ImageGeometry& geometry,
                         std::vector<std::uint8_t>& filtered) {
  check_geometry(pixels, geometry);
  const std::size_t width = geometry.width;
  const std::size_t height = geometry.height;
  const unsigned depth = geometry.pixel_bytes();
  const std::size_t row_pixels = width * depth;
  const std::size_t row_padding = geometry.row_stride - row_pixels;
  const std::size_t plane_size = width * height;
  // the residual planes, then the padding of every row
  filtered.resize(pixels.size());
  std::uint8_t* padding = filtered.data() + depth * plane_size;
  // the colour-transformed values of two rows, plane after plane: the row being predicted and the one above
  std::vector<std::uint8_t> rows(2 * row_pixels);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels.data() + y * geometry.row_stride;
    // The two halves swap roles each row: row y writes half y % 2 and reads the other half, which
    // holds row y - 1's transformed values.
    std::uint8_t* values = rows.data() + y % 2 * row_pixels;
    const std::uint8_t* above = rows.data() + (y + 1) % 2 * row_pixels;
    for (unsigned k = 0; k < depth; ++k) {
      for (std::size_t x = 0; x < width; ++x) values[k * width + x] = row[x * depth + k];
    }
    // The row is transformed before it is predicted, so the row above is also in transformed
    // values, as the decoder, which transforms back only after unpredicting, requires.
    colour_transform(std::span(values, row_pixels), width, depth, -1);
    for (unsigned k = 0; k < depth; ++k) {
      predict_row(values + k * width, y == 0 ? nullptr : above + k * width, filtered.data() + k * plane_size + y * width,
                  width);
    }
    // Padding bytes are copied unfiltered, in row order, after the planes.
    std::copy_n(row + row_pixels, row_padding, padding + y * row_padding);
  }
}

std::vector<std::uint8_t> image_filter_decode(std::span<const std::uint8_t> filtered, const ImageGeometry& geometry) {
  check_geometry(filtered, geometry);
  const std::size_t width = geometry.width;
  const std::size_t height = geometry.height;
  const unsigned depth = geometry.pixel_bytes();
  const std::size_t row_pixels = width * depth;
  const std::size_t row_padding = geometry.row_stride - row_pixels;
  const std::size_t plane_size = width * height;
  const auto planes_end = filtered.begin() + static_cast<std::ptrdiff_t>(depth * plane_size);
  // Decoding works on whole planes, since each row's prediction reads the rebuilt row above it.
  std::vector<std::uint8_t> planes(filtered.begin(), planes_end);
  for (unsigned k = 0; k < depth; ++k) unpredict_plane(planes.data() + k * plane_size, width, height);
  // Green is added back only after every plane is rebuilt, since the encoder predicted transformed
  // values.
  colour_transform(planes, plane_size, depth, 1);
  const std::uint8_t* padding = filtered.data() + depth * plane_size;
  std::vector<std::uint8_t> pixels(filtered.size());
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = pixels.data() + y * geometry.row_stride;
    for (unsigned k = 0; k < depth; ++k) {
      const std::uint8_t* plane_row = planes.data() + k * plane_size + y * width;
      for (std::size_t x = 0; x < width; ++x) row[x * depth + k] = plane_row[x];
    }
    // Each row's padding is restored from the tail, in the order the encoder wrote it.
    std::copy_n(padding + y * row_padding, row_padding, row + row_pixels);
  }
  return pixels;
}

}  // namespace dorvex
