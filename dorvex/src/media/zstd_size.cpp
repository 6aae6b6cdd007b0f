/*
 * Counts zstd's output by compressing into one reused buffer and summing what each call produced,
 * discarding the bytes.
 */
#include "media/zstd_size.h"

#include <string>

#include "dorvex/io_error.h"

namespace dorvex {
namespace {

// Turns a zstd error code into IoError of kind Other; other codes pass through.
std::size_t checked(std::size_t code) {
  if (ZSTD_isError(code)) throw IoError(IoErrorKind::Other, std::string("zstd: ") + ZSTD_getErrorName(code));
  return code;
}

}  // namespace

ZstdSizeCounter::ZstdSizeCounter() : context_(ZSTD_createCCtx()), output_(ZSTD_CStreamOutSize()) {
  if (!context_) throw IoError(IoErrorKind::Other, "zstd: cannot create a compression context");
  checked(ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_compressionLevel, 3));
}

void ZstdSizeCounter::drain(std::span<const std::uint8_t> bytes, ZSTD_EndDirective directive) {
  ZSTD_inBuffer input{bytes.data(), bytes.size(), 0};
  for (;;) {
    ZSTD_outBuffer output{output_.data(), output_.size(), 0};
    const std::size_t left = checked(ZSTD_compressStream2(context_.get(), &output, &input, directive));
    size_ += output.pos;
    // Continue is done once all input is consumed; end is done only when zstd reports nothing left
    // to flush, which may take several rounds.
    const bool done = directive == ZSTD_e_end ? left == 0 : input.pos == input.size;
    if (done) return;
  }
}

void ZstdSizeCounter::feed(std::span<const std::uint8_t> bytes) {
  // Empty input makes no call to zstd.
  if (!bytes.empty()) drain(bytes, ZSTD_e_continue);
}

std::uint64_t ZstdSizeCounter::finish() {
  drain({}, ZSTD_e_end);
  return size_;
}

void ZstdSizeCounter::restart() {
  // A session-only reset keeps the level-3 parameter set by the constructor.
  checked(ZSTD_CCtx_reset(context_.get(), ZSTD_reset_session_only));
  size_ = 0;
}

}  // namespace dorvex
