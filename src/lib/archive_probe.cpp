#include "lib/archive_probe.h"

#include <fcntl.h>

#include <cerrno>

#include "base/unique_fd.h"
#include "dorvex/read_archive.h"
#include "fsops/io_failure.h"
#include "lib/command_error.h"

namespace qv {
namespace {

// Non-blocking, so that a FIFO gives an empty read instead of holding a pool thread. A file that cannot be
// opened fails as any file command's would (not found, access denied, ...), never by the system's sentence.
dorvex::UniqueFd open_archive_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw CommandError(io_failure(errno));
  return dorvex::UniqueFd(fd);
}

}  // namespace

bool archive_is_encrypted(const std::string& path) {
  return dorvex::is_encrypted_archive(open_archive_file(path), path);
}

}  // namespace qv
