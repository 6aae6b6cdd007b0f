// Local files that the page shows (images, audio, video, PDF), served by absolute path on their own
// origin: content type by extension, never sniffed, sandboxed (all but a PDF, whose viewer is the browser's own
// script), with single byte ranges for media. Opening and
// reading may wait on a slow or hung mount, so the transports call them on the blocking pool only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/unique_fd.h"
#include "lib/reply.h"

namespace qv {

struct LocalFile {
  dorvex::UniqueFd fd;
  std::uint64_t size = 0;
  std::string_view content_type;
};

struct LocalFileRefusal {
  int status;  // 404 or 403
  std::string text;
};

// Regular files only, refused before anything is opened; `path` must be absolute.
std::variant<LocalFile, LocalFileRefusal> open_local_file(const std::string& path);

struct RangeAnswer {
  int status = 200;  // 200 whole file, 206 part, 416 unsatisfiable
  std::uint64_t first = 0;
  std::uint64_t length = 0;  // bytes of the body
};

// One "bytes=" range ("a-b", "a-", "-n"); several ranges or a malformed header mean the whole file. A
// part is at most `max_part` long: the client asks again for the rest.
RangeAnswer answer_range(std::optional<std::string_view> range_header, std::uint64_t size,
                         std::uint64_t max_part = 8u << 20);

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The headers of a local-file answer (Content-Length is left to the transport).
HeaderList local_file_headers(std::string_view content_type, const RangeAnswer& range, std::uint64_t size);

// Reads `length` bytes at `first`; fewer when the file got shorter meanwhile.
Bytes read_file_part(int fd, std::uint64_t first, std::uint64_t length);

// How the transports reach the local files: the two calls above, unless a test host gives one whose calls
// wait (a slow mount). Thread-safe.
class LocalFileSource {
 public:
  virtual ~LocalFileSource() = default;
  virtual std::variant<LocalFile, LocalFileRefusal> open(const std::string& path) { return open_local_file(path); }
  virtual Bytes read_part(int fd, std::uint64_t first, std::uint64_t length) {
    return read_file_part(fd, first, length);
  }
};

}  // namespace qv
