/*
 * Classifies a file as ZIP, PDF or gzip by its first bytes, within the size range the recompressor
 * accepts, and lists the offsets at which a raw Deflate stream may begin for that kind.
 * detect_deflate_container runs first on the open file; find_deflate_streams then scans the whole
 * file in memory with the scanner for that kind. The scanners check container headers only, so
 * their offsets can be false hits that the later analysis rejects.
 */
#include "recomp/deflate_container.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "util/little_endian.h"

namespace dorvex {
namespace {

constexpr std::uint32_t zip_local_header = 0x04034B50;
constexpr std::uint16_t zip_method_deflate = 8;

// The gzip magic bytes followed by compression method 8 (Deflate), the first three header bytes of
// RFC 1952.
bool starts_gzip(std::span<const std::uint8_t> data) {
  return data.size() >= 3 && data[0] == 0x1F && data[1] == 0x8B && data[2] == 0x08;
}

// Tries every byte position for the local file header signature and reads the fixed 30-byte
// header: the method at offset 8, the name and extra-field lengths at 26 and 28; the entry data
// begins after both variable fields.
std::vector<std::uint64_t> zip_streams(std::span<const std::uint8_t> data) {
  std::vector<std::uint64_t> offsets;
  std::size_t i = 0;
  while (i + 30 <= data.size()) {
    if (load_le<std::uint32_t>(data.subspan(i)) != zip_local_header) {
      ++i;
      continue;
    }
    const auto method = load_le<std::uint16_t>(data.subspan(i + 8));
    const std::uint64_t start = i + 30 + std::uint64_t{load_le<std::uint16_t>(data.subspan(i + 26))} +
                                load_le<std::uint16_t>(data.subspan(i + 28));
    if (method == zip_method_deflate && start < data.size()) offsets.push_back(start);
    // Steps past the signature only, not the whole entry, so a signature inside entry data also
    // yields an offset; offsets stay ascending.
    i += 4;
  }
  return offsets;
}

// Behind each "stream" keyword (and its line end) a zlib header without preset dictionary; the stream starts
// behind the header.
std::vector<std::uint64_t> pdf_streams(std::span<const std::uint8_t> data) {
  constexpr std::string_view keyword = "stream";
  std::vector<std::uint64_t> offsets;
  auto at = data.begin();
  for (;;) {
    at = std::search(at, data.end(), keyword.begin(), keyword.end());
    if (at == data.end()) return offsets;
    at += keyword.size();
    std::size_t j = static_cast<std::size_t>(at - data.begin());
    if (j < data.size() && data[j] == 0x0D) ++j;
    if (j < data.size() && data[j] == 0x0A) ++j;
    // At least one byte must follow the two header bytes.
    if (j + 2 >= data.size()) continue;
    const unsigned cmf = data[j];
    const unsigned flg = data[j + 1];
    // RFC 1950 checks: method 8 with a window field of at most 7, no preset dictionary, and CMF *
    // 256 + FLG divisible by 31. The keyword also matches inside "endstream", which yields an
    // offset only when the following bytes form such a header.
    if ((cmf & 0x8F) != 0x08 || (flg & 0x20) != 0 || (cmf * 256 + flg) % 31 != 0) continue;
    offsets.push_back(j + 2);
  }
}

// Skips the optional header fields in RFC 1952 order: FEXTRA (2-byte length plus data), FNAME and
// FCOMMENT (zero-terminated), FHCRC (2 bytes). Eighteen bytes are the fixed header plus the 8-byte
// trailer.
std::vector<std::uint64_t> gzip_stream(std::span<const std::uint8_t> data) {
  if (data.size() < 18 || !starts_gzip(data)) return {};
  const std::uint8_t flags = data[3];
  std::uint64_t end = 10;
  if ((flags & 0x04) != 0) end = 12 + std::uint64_t{load_le<std::uint16_t>(data.subspan(10))};
  for (const std::uint8_t zero_terminated : {0x08, 0x10}) {
    if ((flags & zero_terminated) == 0) continue;
    while (end < data.size() && data[end] != 0) ++end;
    ++end;
  }
  if ((flags & 0x02) != 0) end += 2;
  // No candidate when the header reaches or passes the end of the data.
  if (end >= data.size()) return {};
  return {end};
}

}  // namespace

DeflateContainer detect_deflate_container(SeekableFile& file, std::uint64_t size) {
  if (size < min_recompressed_file || size > max_recompressed_file) return DeflateContainer::none;
  std::array<std::uint8_t, 8> head{};
  const bool read = read_exact_at(file, 0, head);
  // The seek happens even when the read failed, so the file is back at its start either way.
  if (!file.seek(0) || !read) return DeflateContainer::none;
  if (load_le<std::uint32_t>(head) == zip_local_header) return DeflateContainer::zip;
  if (std::string_view(reinterpret_cast<const char*>(head.data()), 5) == "%PDF-") return DeflateContainer::pdf;
  if (starts_gzip(head)) return DeflateContainer::gzip;
  return DeflateContainer::none;
}

std::string_view deflate_container_name(DeflateContainer kind) {
  switch (kind) {
    case DeflateContainer::zip:
      return "ZIP";
    case DeflateContainer::pdf:
      return "PDF";
    case DeflateContainer::gzip:
      return "GZIP";
    case DeflateContainer::none:
      break;
  }
  return "";
}

std::vector<std::uint64_t> find_deflate_streams(std::span<const std::uint8_t> data, DeflateContainer kind) {
  switch (kind) {
    case DeflateContainer::zip:
      return zip_streams(data);
    case DeflateContainer::pdf:
      return pdf_streams(data);
    case DeflateContainer::gzip:
      return gzip_stream(data);
    case DeflateContainer::none:
      break;
  }
  return {};
}

}  // namespace dorvex
