// What the PPMd coders exchange with the layers around them: parameters, byte sink, byte source, errors.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace dorvex {

struct PpmdParams {
  unsigned order = 8;                 // 2 to 16
  std::uint32_t memory_size = 16u << 20;  // bytes of model memory
};

inline constexpr unsigned kPpmdMinOrder = 2;
inline constexpr unsigned kPpmdMaxOrder = 16;
// Smallest model that still holds the order-0 context with all 256 symbols.
inline constexpr std::uint32_t kPpmdMinMemory = 2064;
// Model references are 32-bit offsets; 1 GiB keeps every allocation far from that limit.
inline constexpr std::uint32_t kPpmdMaxMemory = 1u << 30;

inline bool ppmd_params_valid(const PpmdParams& params) {
  return params.order >= kPpmdMinOrder && params.order <= kPpmdMaxOrder && params.memory_size >= kPpmdMinMemory &&
         params.memory_size <= kPpmdMaxMemory;
}

// A failure of the coder itself; the text is the coder's description of it.
class PpmdError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Receives the encoder's output one byte at a time. May throw; the encoder passes the exception on and
// must not be used afterwards.
class PpmdOutput {
 public:
  virtual ~PpmdOutput() = default;
  virtual void write_byte(std::uint8_t byte) = 0;
};

// Supplies the decoder's input one byte at a time. Throws when no byte is left; the decoder passes the
// exception on (wrapped only while the decoder starts) and must not be used afterwards.
class PpmdInput {
 public:
  virtual ~PpmdInput() = default;
  virtual std::uint8_t read_byte() = 0;
};

}  // namespace dorvex
