/*
 * Wraps liblzma's raw LZMA2 encoder and decoder as the engine's block coders and maps liblzma
 * results to IoError. Both build the same two-entry filter chain from their stored options. The
 * encoder pushes each write through a 32 KiB output buffer into its ByteWriter and drains the
 * stream in finish(). The decoder pulls input in chunks from its ByteReader and switches to
 * LZMA_FINISH once that input is used up.
 */
#include "engine/lzma2_codec.h"

#include <algorithm>

namespace dorvex {
namespace {

constexpr std::size_t kEncoderOutput = 32768;

struct LzmaErrorText {
  lzma_ret result;
  IoErrorKind kind;
  const char* text;
};

constexpr std::array kLzmaErrors = {
    LzmaErrorText{LZMA_DATA_ERROR, IoErrorKind::InvalidData, "lzma data error"},
    LzmaErrorText{LZMA_OPTIONS_ERROR, IoErrorKind::InvalidInput, "invalid options"},
    LzmaErrorText{LZMA_FORMAT_ERROR, IoErrorKind::InvalidData, "stream/file format not recognized"},
    LzmaErrorText{LZMA_MEMLIMIT_ERROR, IoErrorKind::Other, "memory limit reached"},
    LzmaErrorText{LZMA_MEM_ERROR, IoErrorKind::Other, "can't allocate memory"},
    LzmaErrorText{LZMA_PROG_ERROR, IoErrorKind::Other, "liblzma internal error"},
    LzmaErrorText{LZMA_NO_CHECK, IoErrorKind::InvalidInput, "no integrity check was available"},
    LzmaErrorText{LZMA_UNSUPPORTED_CHECK, IoErrorKind::Other, "liblzma not built with check support"},
};

// The chain holds a pointer to options, so the options must stay alive while liblzma reads the
// chain; the classes pass their member options_. The LZMA_VLI_UNKNOWN entry ends the chain.
std::array<lzma_filter, 2> filter_chain(lzma_options_lzma& options) {
  return {lzma_filter{LZMA_FILTER_LZMA2, &options}, lzma_filter{LZMA_VLI_UNKNOWN, nullptr}};
}

}  // namespace

// Linear search of the table. Any result not listed, LZMA_OK included, maps to the internal-error
// text.
IoError lzma_error_to_io(lzma_ret result) {
  for (const LzmaErrorText& entry : kLzmaErrors) {
    if (entry.result == result) return IoError(entry.kind, entry.text);
  }
  return IoError(IoErrorKind::Other, "liblzma internal error");
}

lzma_options_lzma lzma2_options(std::uint32_t dictionary_size, std::uint8_t lc, std::uint8_t lp, std::uint8_t pb,
                                bool for_encoding) {
  lzma_options_lzma options{};
  // lzma_lzma_preset returns true on failure, which is reported as an options error.
  if (lzma_lzma_preset(&options, 9)) throw lzma_error_to_io(LZMA_OPTIONS_ERROR);
  options.dict_size = dictionary_size;
  options.lc = lc;
  options.lp = lp;
  options.pb = pb;
  if (for_encoding) {
    options.nice_len = 273;
    options.depth = 32;
  }
  return options;
}

Lzma2Encoder::Lzma2Encoder(ByteWriter& out, const lzma_options_lzma& options)
    : out_(out), options_(options), output_(kEncoderOutput) {
  auto filters = filter_chain(options_);
  const lzma_ret result = lzma_raw_encoder(&stream_, filters.data());
  if (result != LZMA_OK) throw lzma_error_to_io(result);
}

Lzma2Encoder::~Lzma2Encoder() { lzma_end(&stream_); }

lzma_ret Lzma2Encoder::run(lzma_action action) {
  stream_.next_out = output_.data();
  stream_.avail_out = output_.size();
  const lzma_ret result = lzma_code(&stream_, action);
  const std::size_t produced = output_.size() - stream_.avail_out;
  // The check comes before the write, so a failing call writes none of its output.
  if (result != LZMA_OK && result != LZMA_STREAM_END) throw lzma_error_to_io(result);
  if (produced > 0) out_.write(std::span(output_).first(produced));
  return result;
}

void Lzma2Encoder::write(std::span<const std::uint8_t> bytes) {
  // liblzma keeps the caller's pointer only for the length of this call. The loop runs until every
  // input byte is consumed, writing out each buffer of output as it fills.
  stream_.next_in = bytes.data();
  stream_.avail_in = bytes.size();
  while (stream_.avail_in > 0) run(LZMA_RUN);
}

void Lzma2Encoder::finish() {
  stream_.next_in = nullptr;
  stream_.avail_in = 0;
  // Each call can fill only one output buffer, so LZMA_FINISH is repeated until liblzma reports
  // that the end marker is out.
  while (run(LZMA_FINISH) != LZMA_STREAM_END) {
  }
}

Lzma2Decoder::Lzma2Decoder(ByteReader& in, const lzma_options_lzma& options) : in_(in), options_(options) {
  auto filters = filter_chain(options_);
  const lzma_ret result = lzma_raw_decoder(&stream_, filters.data());
  // Every setup failure is reported as InvalidData, with only the text taken from the mapping.
  if (result != LZMA_OK) throw IoError(IoErrorKind::InvalidData, lzma_error_to_io(result).text());
}

Lzma2Decoder::~Lzma2Decoder() { lzma_end(&stream_); }

std::size_t Lzma2Decoder::read(std::span<std::uint8_t> buffer) {
  if (buffer.empty() || stream_ended_) return 0;
  for (;;) {
    // Refills only after liblzma has used up the previous chunk. A zero-byte read marks the input
    // as ended and is not retried.
    if (stream_.avail_in == 0 && !input_ended_) {
      const std::size_t got = in_.read(input_);
      stream_.next_in = input_.data();
      stream_.avail_in = got;
      input_ended_ = got == 0;
    }
    const bool no_input_left = stream_.avail_in == 0;
    stream_.next_out = buffer.data();
    stream_.avail_out = buffer.size();
    // LZMA_FINISH is passed only when no input is left, telling the decoder that no more bytes
    // will arrive.
    const lzma_ret result = lzma_code(&stream_, no_input_left ? LZMA_FINISH : LZMA_RUN);
    const std::size_t produced = buffer.size() - stream_.avail_out;
    if (result == LZMA_STREAM_END) {
      stream_ended_ = true;
    } else if (result != LZMA_OK && result != LZMA_BUF_ERROR) {
      throw lzma_error_to_io(result);
    }
    if (produced > 0) return produced;
    if (stream_ended_) return 0;
    // Input gone, FINISH given, and still no output and no end marker: the stream is cut short.
    // Otherwise the loop reads more input and tries again.
    if (no_input_left && input_ended_) throw IoError(IoErrorKind::UnexpectedEof, "premature eof");
  }
}

}  // namespace dorvex
