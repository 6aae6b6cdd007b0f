// Streaming PPMd variant I encoder (restart on exhausted memory), the coder of zip method 98.
// Owns its model memory (the memory size given plus a few bytes); writes to a PpmdOutput it does not own,
// which must outlive it. Not thread-safe.
#pragma once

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

class PpmdEncoder {
 public:
  // Throws PpmdError "Wrong PPMd parameter" for an order outside 2..16 or a memory size outside
  // 2,064 bytes..1 GiB.
  PpmdEncoder(const PpmdParams& params, PpmdOutput& output);
  ~PpmdEncoder();
  PpmdEncoder(const PpmdEncoder&) = delete;
  PpmdEncoder& operator=(const PpmdEncoder&) = delete;

  void encode(std::span<const std::uint8_t> bytes);
  // Codes the end-of-stream symbol and flushes the range coder; nothing may be encoded afterwards.
  void finish();

 private:
  void encode_symbol(int symbol);

  std::unique_ptr<ppmd::Model> model_;
  ppmd::RangeEncoder coder_;
  ppmd::SymbolMask mask_;
};

}  // namespace dorvex
