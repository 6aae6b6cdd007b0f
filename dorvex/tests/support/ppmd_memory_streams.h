// In-memory byte sink and source for driving the PPMd coders in tests and fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "engine/ppmd/ppmd_stream.h"

namespace dorvex::testing {

class VectorOutput : public PpmdOutput {
 public:
  void write_byte(std::uint8_t byte) override { bytes.push_back(byte); }
  std::vector<std::uint8_t> bytes;
};

// Fails like a frame reader that has run out of input.
class SpanInput : public PpmdInput {
 public:
  explicit SpanInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t read_byte() override {
    if (position_ == bytes_.size()) throw std::runtime_error("failed to fill whole buffer");
    return bytes_[position_++];
  }
  std::size_t consumed() const { return position_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace dorvex::testing
