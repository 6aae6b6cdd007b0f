// Streaming PPMd variant I decoder (restart on exhausted memory), the coder of zip method 98.
// Owns its model memory (the memory size given plus a few bytes); reads from a PpmdInput it does not own,
// which must outlive it. Damaged input never makes it touch memory outside its model: it fails with
// PpmdError instead. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/ppmd/ppmd_coding.h"
#include "engine/ppmd/ppmd_range_coder.h"
#include "engine/ppmd/ppmd_stream.h"

namespace dorvex {

namespace ppmd {
class Model;
}

class PpmdDecoder {
 public:
  // Throws PpmdError "Wrong PPMd parameter" for an order outside 2..16 or a memory size outside
  // 2,064 bytes..1 GiB. Reads nothing yet.
  PpmdDecoder(const PpmdParams& params, PpmdInput& input);
  ~PpmdDecoder();
  PpmdDecoder(const PpmdDecoder&) = delete;
  PpmdDecoder& operator=(const PpmdDecoder&) = delete;

  // Reads the first four bytes. Throws PpmdError "Io error: " followed by the input's error text when the
  // input fails, or "Could not initialize the range decoder" when the bytes cannot start a stream.
  void start();
  // Decodes up to out.size() bytes and returns their number, which is less than out.size() only when the
  // end-of-stream symbol was reached (from then on every call returns 0). Throws PpmdError "Error during
  // PPMd decoding" for damaged data or a range decoder that is not at 0 after the end symbol; input errors
  // pass through unchanged.
  std::size_t decode(std::span<std::uint8_t> out);
  bool finished() const { return finished_; }

 private:
  // The decoded byte, or -1 at the end-of-stream symbol.
  int decode_symbol();

  std::unique_ptr<ppmd::Model> model_;
  ppmd::RangeDecoder coder_;
  ppmd::SymbolMask mask_;
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace dorvex
