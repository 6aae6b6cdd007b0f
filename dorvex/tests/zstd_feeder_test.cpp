// The thread that makes the calls into a zstd context with workers: a drain asked for while another one waits
// (a pause while the frame ends) waits for that one and never takes its place, and a write of the output that
// fails keeps no later output from being written. Each over a context with one worker and small jobs at a high
// level, so that the worker is busy and input waits for it.
#include <gtest/gtest.h>
#include <zstd.h>

#include <utility>

#include "engine/zstd_feeder.h"
#include "support/body_bytes.h"

namespace dorvex {
namespace {

using namespace dorvex::testing;

constexpr std::uint32_t kWorkers = 1;

// The whole of what `bytes` decodes to; a frame cut short fails the test.
void expect_decodes_to(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> decoded;
  ASSERT_NO_THROW(decoded = decode_body(BodyMethod::zstd_stream, bytes)) << "the frame is cut short";
  EXPECT_TRUE(decoded == data) << decoded.size() << " bytes decoded of " << data.size();
}

ZstdFeeder busy_feeder() {
  ZstdContext context(ZSTD_createCCtx());
  EXPECT_FALSE(ZSTD_isError(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, 19)));
  EXPECT_FALSE(ZSTD_isError(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_nbWorkers, kWorkers)));
  EXPECT_FALSE(ZSTD_isError(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_jobSize, 512 << 10)));
  // else a job takes in the whole window before it starts
  EXPECT_FALSE(ZSTD_isError(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_overlapLog, 4)));
  return ZstdFeeder(std::move(context), kWorkers);
}

TEST(ZstdFeeder, ADrainAskedForWhileTheFrameEndsWaitsForTheEnd) {
  const std::vector<std::uint8_t> data = prose(3 << 20);
  ZstdFeeder feeder = busy_feeder();
  VectorWriter out;
  feeder.feed(data, out, {});
  unsigned flushes = 0;
  // A pause at the first wait settles the encoder: a flush, asked for while the frame's end waits for the worker.
  feeder.drain(ZSTD_e_end, out, [&] {
    if (++flushes == 1) feeder.drain(ZSTD_e_flush, out, {});
  });
  ASSERT_GT(flushes, 0u);
  expect_decodes_to(out.bytes(), data);
}

TEST(ZstdFeeder, AFailedWriteOfTheOutputKeepsNoLaterOutputBack) {
  // Keeps all it is handed; refuses one write once armed.
  class RefusingOnce final : public ByteWriter {
   public:
    void write(std::span<const std::uint8_t> bytes) override {
      handed.insert(handed.end(), bytes.begin(), bytes.end());
      if (std::exchange(armed, false)) throw IoError(IoErrorKind::Other, "refused");
    }
    std::vector<std::uint8_t> handed;
    bool armed = false;
  };
  const std::vector<std::uint8_t> data = prose(2 << 20);
  ZstdFeeder feeder = busy_feeder();
  RefusingOnce out;
  feeder.feed(data, out, {});
  out.armed = true;
  EXPECT_THROW(feeder.drain(ZSTD_e_flush, out, {}), IoError);
  ASSERT_FALSE(out.armed);
  feeder.drain(ZSTD_e_flush, out, {});
  feeder.drain(ZSTD_e_end, out, {});
  expect_decodes_to(out.handed, data);
}

}  // namespace
}  // namespace dorvex
