// The PPMd coders on arbitrary bytes. The first byte picks the mode: with its top bit clear the rest is
// decoded as a compressed stream, which must end in the end symbol or in one of the decoder's errors; with
// it set the rest is compressed in a tiny model (so the model restarts often) and must decode to itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <vector>

#include "engine/ppmd/ppmd_decoder.h"
#include "engine/ppmd/ppmd_encoder.h"

namespace {

class CollectOutput : public dorvex::PpmdOutput {
 public:
  void write_byte(std::uint8_t byte) override { bytes.push_back(byte); }
  std::vector<std::uint8_t> bytes;
};

class SpanInput : public dorvex::PpmdInput {
 public:
  explicit SpanInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t read_byte() override {
    if (position_ == bytes_.size()) throw std::out_of_range("input ended");
    return bytes_[position_++];
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

constexpr std::size_t kOutputLimit = 1 << 20;

void decode_untrusted(const dorvex::PpmdParams& params, std::span<const std::uint8_t> stream) {
  SpanInput input(stream);
  dorvex::PpmdDecoder decoder(params, input);
  std::vector<std::uint8_t> out(4096);
  try {
    decoder.start();
    for (std::size_t total = 0; !decoder.finished() && total < kOutputLimit;) total += decoder.decode(out);
  } catch (const dorvex::PpmdError&) {
  } catch (const std::out_of_range&) {
  }
}

void round_trip(const dorvex::PpmdParams& params, std::span<const std::uint8_t> plain) {
  CollectOutput packed;
  dorvex::PpmdEncoder encoder(params, packed);
  encoder.encode(plain);
  encoder.finish();
  SpanInput input(packed.bytes);
  dorvex::PpmdDecoder decoder(params, input);
  decoder.start();
  std::vector<std::uint8_t> out(plain.size() + 1);
  if (decoder.decode(out) != plain.size() || !decoder.finished() ||
      !std::equal(plain.begin(), plain.end(), out.begin())) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::span<const std::uint8_t> rest(data + 2, size - 2);
  const unsigned order = 2 + data[1] % 15;
  if ((data[0] & 0x80) != 0) {
    round_trip({order, dorvex::kPpmdMinMemory + (data[0] & 0x7F) * 64u}, rest);
  } else {
    decode_untrusted({order, 65536u << (data[0] % 5)}, rest);
  }
  return 0;
}
