// Any input either fails with the library's error or parses into a record whose packed form parses back to
// the same record.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "reconstruction_record.h"
#include "vellomar_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace deflate_rebuild;
  ReconstructionRecord record;
  try {
    record = read_reconstruction_record(std::span<const std::uint8_t>(data, size));
  } catch (const VellomarErrorInternal& error) {
    if (error.exit_code() != ExitCode::InvalidCompressedWrapper) std::abort();
    return 0;
  }
  if (read_reconstruction_record(write_reconstruction_record(record)) != record) std::abort();
  return 0;
}
