/*
 * Helpers shared by the page's archive walks: trimming the trailing slashes from stored names, and
 * reading the little-endian CRC-32 that follows an entry's data, with read failures turned into
 * archive errors.
 */
#include "lib/archive_walk.h"

#include <array>

#include "util/archive_error.h"
#include "util/little_endian.h"

namespace qv {

std::string page_entry_name(std::string stored_name) {
  while (!stored_name.empty() && stored_name.back() == '/') stored_name.pop_back();
  return stored_name;
}

std::uint32_t read_stored_crc(dorvex::ByteReader& body) {
  std::array<std::uint8_t, 4> bytes{};
  try {
    dorvex::read_exact(body, bytes);
  } catch (const dorvex::IoError& error) {
    throw dorvex::map_io_error(error, "Reading archive");
  }
  return dorvex::load_le<std::uint32_t>(bytes);
}

}  // namespace qv
