// Any input either fails with the library's error or reads into blocks that the writer turns back into
// exactly the bytes they were read from.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "deflate/deflate_reader.h"
#include "deflate/deflate_writer.h"
#include "vellomar_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace deflate_rebuild;
  const std::span<const std::uint8_t> input(data, size);
  PlainText plain;
  DeflateStreamRead read;
  try {
    read = read_deflate_stream(input, plain, 1 << 20);
  } catch (const VellomarErrorInternal&) {
    return 0;
  }
  DeflateBitWriter writer;
  for (const auto& block : read.blocks) write_deflate_block(writer, block);
  writer.flush();
  const auto& written = writer.output();
  if (written.size() != read.consumed || !std::equal(written.begin(), written.end(), input.begin())) std::abort();
  return 0;
}
