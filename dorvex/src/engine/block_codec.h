// The engines behind one compressed stream: an encoder writes its output into a byte writer (a frame writer,
// or the archive output for a zstd-stream body); a decoder reads its input from a byte reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace dorvex {

class BlockEncoder {
 public:
  virtual ~BlockEncoder() = default;
  virtual void write(std::span<const std::uint8_t> bytes) = 0;
  // Ends the engine's stream and writes out everything it still holds.
  virtual void finish() = 0;
  // An engine that works on threads of its own lets them end what they have, so none runs until more input
  // comes; the others work only inside the calls.
  virtual void settle() {}
};

class BlockDecoder {
 public:
  virtual ~BlockDecoder() = default;
  // Some decoded bytes; 0 once the engine's stream has ended and everything was delivered.
  virtual std::size_t read(std::span<std::uint8_t> buffer) = 0;
};

}  // namespace dorvex
