// Hostile media entries: restoring must deliver exactly the recorded size or throw IoError, never read or
// write out of bounds, and never allocate by what the parameters claim alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "dorvex/io_error.h"
#include "media/media_info.h"
#include "media/media_restore.h"
#include "util/byte_stream.h"

namespace {

// Counts what arrives instead of keeping it.
class CountingSink final : public dorvex::ByteWriter {
 public:
  void write(std::span<const std::uint8_t> bytes) override { count += bytes.size(); }
  std::uint64_t count = 0;
};

}  // namespace

// Layout: class bit, method, parameter length, a 24-bit recorded size, the parameters, then the payload.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const auto filter_class = (data[0] & 1) != 0 ? dorvex::FilterClass::image : dorvex::FilterClass::audio;
  const std::uint8_t method = data[1] % 5;
  const std::size_t parameter_length = std::min<std::size_t>(data[2] % 24, size - 6);
  const std::uint64_t recorded = data[3] | std::uint64_t{data[4]} << 8 | std::uint64_t{data[5]} << 16;
  const std::span<const std::uint8_t> parameters(data + 6, parameter_length);
  dorvex::SpanReader payload(std::span(data + 6 + parameter_length, size - 6 - parameter_length));
  CountingSink out;
  try {
    dorvex::restore_media_entry(filter_class, method, parameters, recorded, payload, out);
    if (out.count != recorded) std::abort();
  } catch (const dorvex::IoError&) {
  }
  return 0;
}
