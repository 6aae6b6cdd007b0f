/*
 * Sorts each source entry into the text or binary group of a block plan, and gives it a weight for
 * sizing its block. The checks run in a fixed order: a folder or a file that cannot be opened
 * comes first, then a read error, an empty head, a Deflate container, the byte test on the first
 * 64 KiB, and last media detection. Every case except a head that passes all tests ends as binary.
 */
#include "archive/block_group.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <variant>
#include <vector>

#include "base/unique_fd.h"
#include "dorvex/io_error.h"
#include "media/detect_media.h"
#include "util/file_io.h"

namespace dorvex {
namespace {

// Size of the head read from each file for the tests below.
constexpr std::size_t kHeadSize = 65536;

bool starts_with(std::span<const std::uint8_t> head, std::string_view prefix) {
  return head.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), head.begin(),
                    [](char expected, std::uint8_t got) { return static_cast<std::uint8_t>(expected) == got; });
}

bool is_deflate_container(std::span<const std::uint8_t> head) {
  // The prefixes are the ZIP local file header, the PDF header, and the gzip magic with method 8.
  return starts_with(head, "PK\x03\x04") || starts_with(head, "%PDF-") || starts_with(head, "\x1F\x8B\x08");
}

std::uint64_t times_six(std::uint64_t size) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Saturates at the largest uint64 value instead of wrapping on overflow.
  return size > kMax / 6 ? kMax : size * 6;
}

}  // namespace

bool head_looks_like_text(std::span<const std::uint8_t> head) {
  constexpr unsigned kTextControls = 0x3600;  // bits 9, 10, 12, 13: tab, LF, FF, CR
  std::uint64_t control = 0;
  std::uint64_t high = 0;
  for (const std::uint8_t byte : head) {
    if (byte == 0) return false;
    // Tab, LF, FF and CR are skipped before any counting, so they never count as control bytes.
    if (byte < 14 && ((kTextControls >> byte) & 1u) != 0) continue;
    if (byte < 0x20 || byte == 0x7F) ++control;
    if (byte >= 0x80) ++high;
  }
  // For a 1000-byte head this allows at most 10 control bytes and at most 300 bytes from 0x80 up.
  return control * 100 <= head.size() && high * 100 <= head.size() * 30;
}

EntryClass classify_entry(const SourceEntry& entry, bool recompress) {
  if (entry.is_dir) return {};
  // A folder or a file that cannot be opened gets the default class, binary with weight 0.
  const int raw = open_source_file(entry);
  if (raw < 0) return {};
  const UniqueFd fd(raw);
  struct stat info {};
  // If fstat fails the weight falls to 0, while the head is still read.
  const std::uint64_t size = ::fstat(fd.get(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  std::vector<std::uint8_t> buffer(kHeadSize, 0);
  std::size_t got = 0;
  try {
    got = read_some(fd.get(), buffer);
  } catch (const IoError&) {
    return {BlockGroup::binary, size};
  }
  const std::span<const std::uint8_t> head(buffer.data(), got);
  if (head.empty()) return {BlockGroup::binary, size};
  // Only a Deflate container's weight changes with recompress; its group is binary either way.
  if (is_deflate_container(head)) return {BlockGroup::binary, recompress ? times_six(size) : size};
  if (!head_looks_like_text(head)) return {BlockGroup::binary, size};
  FdSeekableFile file(fd.get());
  // Media detection runs only on heads that already look like text, and any detected media sends
  // the file to binary.
  if (!std::holds_alternative<NoMedia>(detect_media(file, size))) return {BlockGroup::binary, size};
  return {BlockGroup::text, size};
}

}  // namespace dorvex
