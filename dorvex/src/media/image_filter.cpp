#include "media/image_filter.h"

#include <stdexcept>

namespace dorvex {
namespace {

struct PlaneShape {
  std::size_t width;
  std::size_t height;
};

void check_geometry(std::span<const std::uint8_t> bytes, const ImageGeometry& geometry) {
  const unsigned planes = geometry.pixel_bytes();
  if (planes != 1 && planes != 3 && planes != 4) throw std::invalid_argument("unsupported bits per pixel");
  if (std::uint64_t{geometry.width} * planes > geometry.row_stride) {
    throw std::invalid_argument("row stride narrower than a row of pixels");
  }
  if (bytes.size() != std::uint64_t{geometry.height} * geometry.row_stride) {
    throw std::invalid_argument("pixel array does not match the image geometry");
  }
}

// What the plane's scan has already rebuilt predicts the next byte: the left one in the first row, the one
// above in the first column, the median edge predictor elsewhere.
std::uint8_t prediction(const std::vector<std::uint8_t>& plane, PlaneShape shape, std::size_t x, std::size_t y) {
  const std::size_t at = y * shape.width + x;
  if (y == 0) return x == 0 ? 0 : plane[at - 1];
  if (x == 0) return plane[at - shape.width];
  return median_edge_prediction(plane[at - 1], plane[at - shape.width], plane[at - shape.width - 1]);
}

// Residuals are computed from the last row backwards so every prediction still sees original values.
void predict_plane(std::vector<std::uint8_t>& plane, PlaneShape shape) {
  for (std::size_t y = shape.height; y-- > 0;) {
    for (std::size_t x = shape.width; x-- > 0;) {
      plane[y * shape.width + x] =
          static_cast<std::uint8_t>(plane[y * shape.width + x] - prediction(plane, shape, x, y));
    }
  }
}

void unpredict_plane(std::vector<std::uint8_t>& plane, PlaneShape shape) {
  for (std::size_t y = 0; y < shape.height; ++y) {
    for (std::size_t x = 0; x < shape.width; ++x) {
      plane[y * shape.width + x] =
          static_cast<std::uint8_t>(plane[y * shape.width + x] + prediction(plane, shape, x, y));
    }
  }
}

// Blue and red relative to green; a fourth byte stays as it is.
void colour_transform(std::vector<std::vector<std::uint8_t>>& planes, int direction) {
  if (planes.size() < 3) return;
  for (std::size_t i = 0; i < planes[1].size(); ++i) {
    const int green = planes[1][i] * direction;
    planes[0][i] = static_cast<std::uint8_t>(planes[0][i] + green);
    planes[2][i] = static_cast<std::uint8_t>(planes[2][i] + green);
  }
}

}  // namespace

std::vector<std::vector<std::uint8_t>> new_plane_buffers(const ImageGeometry& geometry) {
  return std::vector<std::vector<std::uint8_t>>(
      geometry.pixel_bytes(), std::vector<std::uint8_t>(std::size_t{geometry.width} * geometry.height, 0));
}

std::vector<std::uint8_t> image_filter_encode(std::span<const std::uint8_t> pixels, const ImageGeometry& geometry) {
  check_geometry(pixels, geometry);
  const PlaneShape shape{geometry.width, geometry.height};
  const unsigned depth = geometry.pixel_bytes();
  const std::size_t row_pixels = shape.width * depth;
  auto planes = new_plane_buffers(geometry);
  std::vector<std::uint8_t> filtered;
  filtered.reserve(pixels.size());
  std::vector<std::uint8_t> padding;
  padding.reserve(shape.height * (geometry.row_stride - row_pixels));
  for (std::size_t y = 0; y < shape.height; ++y) {
    const std::uint8_t* row = pixels.data() + y * geometry.row_stride;
    for (std::size_t x = 0; x < shape.width; ++x) {
      for (unsigned k = 0; k < depth; ++k) planes[k][y * shape.width + x] = row[x * depth + k];
    }
    padding.insert(padding.end(), row + row_pixels, row + geometry.row_stride);
  }
  colour_transform(planes, -1);
  for (auto& plane : planes) {
    predict_plane(plane, shape);
    filtered.insert(filtered.end(), plane.begin(), plane.end());
  }
  filtered.insert(filtered.end(), padding.begin(), padding.end());
  return filtered;
}

std::vector<std::uint8_t> image_filter_decode(std::span<const std::uint8_t> filtered, const ImageGeometry& geometry) {
  check_geometry(filtered, geometry);
  const PlaneShape shape{geometry.width, geometry.height};
  const unsigned depth = geometry.pixel_bytes();
  const std::size_t row_pixels = shape.width * depth;
  const std::size_t plane_size = shape.width * shape.height;
  auto planes = new_plane_buffers(geometry);
  for (unsigned k = 0; k < depth; ++k) {
    const auto source = filtered.subspan(k * plane_size, plane_size);
    planes[k].assign(source.begin(), source.end());
    unpredict_plane(planes[k], shape);
  }
  colour_transform(planes, 1);
  const std::uint8_t* padding = filtered.data() + depth * plane_size;
  const std::size_t row_padding = geometry.row_stride - row_pixels;
  std::vector<std::uint8_t> pixels;
  pixels.reserve(filtered.size());
  for (std::size_t y = 0; y < shape.height; ++y) {
    for (std::size_t x = 0; x < shape.width; ++x) {
      for (unsigned k = 0; k < depth; ++k) pixels.push_back(planes[k][y * shape.width + x]);
    }
    pixels.insert(pixels.end(), padding, padding + row_padding);
    padding += row_padding;
  }
  return pixels;
}

}  // namespace dorvex
