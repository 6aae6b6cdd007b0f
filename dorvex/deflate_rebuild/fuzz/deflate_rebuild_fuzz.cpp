// A rebuild from any plain text and reconstruction record either succeeds within its output limit or fails
// with the library's errors; a record made from a zlib stream with zlib's own parameters rebuilds that stream
// bit for bit.
//
// Byte 0 chooses the form. Even: bytes 1-2 are the plain length (little-endian), then the plain text, then
// the record. Odd: the bytes from 3 on are compressed by zlib at level 1 + byte 1 mod 9 and recorded with
// that level's parameters; a nonzero byte 2 then damages one byte of the record, so that damage lands inside
// well-formed parameters and corrections.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "stream_processor.h"
#include "support/known_parameters.h"
#include "support/zlib_streams.h"
#include "vellomar_error.h"

namespace {

using namespace deflate_rebuild;

std::vector<std::uint8_t> rebuild_or_fail(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> record) {
  const std::uint64_t limit = 4 * plain.size() + 1024;
  try {
    auto rebuilt = recreate_deflate_stream(plain, record, limit);
    if (rebuilt.size() > limit) std::abort();
    return rebuilt;
  } catch (const VellomarErrorInternal&) {
  } catch (const InternalCheckFailure&) {
  } catch (const RebuildOutputTooLong&) {
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::span<const std::uint8_t> input(data, size);
  if ((data[0] & 1) == 0) {
    const std::size_t plain_length = std::min<std::size_t>(size - 3, data[1] | data[2] << 8);
    rebuild_or_fail(input.subspan(3, plain_length), input.subspan(3 + plain_length));
    return 0;
  }
  const int level = 1 + data[1] % 9;
  const auto stream = testing::zlib_deflate(input.subspan(3), {level, 15, 8, 0, 0});
  testing::RecordedStream recorded = testing::record_with_parameters(stream, testing::zlib_parameters(level));
  const std::uint8_t damage = data[2];
  if (damage == 0) {
    const auto rebuilt = recreate_deflate_stream(recorded.plain, recorded.record, stream.size());
    if (rebuilt != stream) std::abort();
    return 0;
  }
  recorded.record[(damage * 7919u) % recorded.record.size()] ^= damage;
  rebuild_or_fail(recorded.plain, recorded.record);
  return 0;
}
