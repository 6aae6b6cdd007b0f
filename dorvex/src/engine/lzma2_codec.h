// Raw LZMA2 (no container) behind the engine interface, with liblzma's preset 9 options and the block's
// dictionary size, lc, lp and pb; the stream ends with LZMA2's end marker.
#pragma once

#include <lzma.h>

#include <array>
#include <cstdint>
#include <vector>

#include "dorvex/io_error.h"
#include "engine/block_codec.h"
#include "util/byte_stream.h"

namespace dorvex {

// liblzma's results as I/O errors ("lzma data error", "invalid options", ...).
IoError lzma_error_to_io(lzma_ret result);

// Preset 9 with the given values; for encoding also nice length 273 and match-finder depth 32.
lzma_options_lzma lzma2_options(std::uint32_t dictionary_size, std::uint8_t lc, std::uint8_t lp, std::uint8_t pb,
                                bool for_encoding);

class Lzma2Encoder final : public BlockEncoder {
 public:
  Lzma2Encoder(ByteWriter& out, const lzma_options_lzma& options);
  ~Lzma2Encoder() override;
  Lzma2Encoder(const Lzma2Encoder&) = delete;
  Lzma2Encoder& operator=(const Lzma2Encoder&) = delete;
  void write(std::span<const std::uint8_t> bytes) override;
  void finish() override;

 private:
  lzma_ret run(lzma_action action);
  ByteWriter& out_;
  lzma_options_lzma options_;
  lzma_stream stream_ = LZMA_STREAM_INIT;
  std::vector<std::uint8_t> output_;
};

class Lzma2Decoder final : public BlockDecoder {
 public:
  Lzma2Decoder(ByteReader& in, const lzma_options_lzma& options);
  ~Lzma2Decoder() override;
  Lzma2Decoder(const Lzma2Decoder&) = delete;
  Lzma2Decoder& operator=(const Lzma2Decoder&) = delete;
  std::size_t read(std::span<std::uint8_t> buffer) override;

 private:
  ByteReader& in_;
  lzma_options_lzma options_;
  lzma_stream stream_ = LZMA_STREAM_INIT;
  std::array<std::uint8_t, 8192> input_{};
  bool input_ended_ = false;
  bool stream_ended_ = false;
};

}  // namespace dorvex
