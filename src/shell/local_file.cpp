/*
 * Serves the page's local files in four steps. The path is opened as a regular file, a Range
 * header becomes one byte span of the file's size, the answer's headers are built for that span,
 * and the span is read with pread. open_local_file and read_file_part touch the disk, so they are
 * the steps that may wait on the mount.
 */
#include "shell/local_file.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "fsops/fs_error.h"
#include "fsops/regular_file.h"
#include "shell/asset_table.h"

namespace qv {
namespace {

// Accepts only a whole decimal text: an empty text, a sign, a trailing byte or a value above
// 2^64-1 gives no number.
std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::variant<LocalFile, LocalFileRefusal> open_local_file(const std::string& path) {
  if (path.empty() || path.front() != '/') return LocalFileRefusal{404, "Not found"};
  try {
    OpenedFile opened = open_regular_file(path);
    return LocalFile{std::move(opened.fd), static_cast<std::uint64_t>(opened.info.st_size), content_type_for(path)};
  } catch (const FsError& error) {
    // A path through a component that is not a directory also counts as missing; every other error
    // code is answered 403.
    const bool missing = error.os_code() == ENOENT || error.os_code() == ENOTDIR;
    return LocalFileRefusal{missing ? 404 : 403, missing ? "Not found" : "Access denied"};
  }
}

RangeAnswer answer_range(std::optional<std::string_view> header, std::uint64_t size, std::uint64_t max_part) {
  const RangeAnswer whole{200, 0, size};
  if (!header || !header->starts_with("bytes=")) return whole;
  const std::string_view spec = header->substr(6);
  const std::size_t dash = spec.find('-');
  if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos) return whole;
  const auto start = number(spec.substr(0, dash));
  const auto end = number(spec.substr(dash + 1));
  // A missing start is allowed only in the suffix form "-n"; a start that is not a number means
  // the whole file.
  if (!start && dash != 0) return whole;
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  if (start) {
    if (!end && dash + 1 != spec.size()) return whole;
    if (end && *end < *start) return whole;
    // With size 1000, "bytes=100-" gives first 100 and last 999, "bytes=100-5000" is cut to last
    // 999, and "bytes=1000-" is 416.
    if (*start >= size) return {416, 0, 0};
    first = *start;
    last = end ? std::min(*end, size - 1) : size - 1;
  } else {
    if (!end) return whole;
    if (*end == 0 || size == 0) return {416, 0, 0};
    // With size 1000, "bytes=-300" gives first 700 and last 999; a suffix longer than the file
    // starts at 0.
    first = size - std::min(*end, size);
    last = size - 1;
  }
  // With the default 8 MiB cap, "bytes=0-" on a 20 MiB file answers 206 with 8 MiB, and
  // Content-Range then names only that part.
  return {206, first, std::min(last - first + 1, max_part)};
}

HeaderList local_file_headers(std::string_view content_type, const RangeAnswer& range, std::uint64_t size) {
  HeaderList headers = {{"Content-Type", std::string(content_type)}, {"X-Content-Type-Options", "nosniff"}};
  // A PDF is drawn by the browser's own viewer, which a sandbox stops (WebKit's runs as script in the frame);
  // every other type stays unable to run script.
  if (content_type != "application/pdf") headers.emplace_back("Content-Security-Policy", "sandbox");
  headers.emplace_back("Accept-Ranges", "bytes");
  headers.emplace_back("Cache-Control", "no-store");
  if (range.status == 206) {
    headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                              std::to_string(range.first + range.length - 1) + "/" +
                                              std::to_string(size));
  } else if (range.status == 416) {
    headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
  }
  return headers;
}

Bytes read_file_part(int fd, std::uint64_t first, std::uint64_t length) {
  Bytes out(length);
  std::size_t filled = 0;
  while (filled < out.size()) {
    // pread reads at an absolute offset and leaves the descriptor's position alone. EINTR is
    // retried; an end of file or an error stops the loop with the bytes read so far.
    const ssize_t n = ::pread(fd, out.data() + filled, out.size() - filled, static_cast<off_t>(first + filled));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  out.resize(filled);
  return out;
}

}  // namespace qv
