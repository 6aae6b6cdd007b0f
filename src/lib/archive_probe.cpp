#include "lib/archive_probe.h"

#include <fcntl.h>

#include <array>
#include <cerrno>

#include "archive/container.h"
#include "fsops/io_failure.h"
#include "lib/command_error.h"
#include "util/archive_error.h"
#include "util/byte_stream.h"
#include "util/file_io.h"

namespace qv {
namespace {

using dorvex::ArchiveError;
using dorvex::ArchiveErrorKind;

// Non-blocking, so that a FIFO gives an empty read instead of holding a pool thread. A file that cannot be
// opened fails as any file command's would (not found, access denied, ...), never by the system's sentence.
dorvex::UniqueFd open_archive_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw CommandError(io_failure(errno));
  return dorvex::UniqueFd(fd);
}

}  // namespace

bool archive_is_encrypted(const std::string& path) {
  dorvex::FileReader file(open_archive_file(path));
  std::array<std::uint8_t, dorvex::kArchiveHeaderSize> header{};
  try {
    dorvex::read_exact(file, header);
  } catch (const dorvex::IoError&) {
    throw ArchiveError(ArchiveErrorKind::damaged, "'" + path + "' is not a valid .dvx archive (file too short).",
                       dorvex::ArchiveErrorFacts::about(dorvex::ArchiveSubject::not_an_archive));
  }
  if (!dorvex::ArchiveHeader::has_signature(header)) {
    throw ArchiveError(ArchiveErrorKind::damaged, "'" + path + "' is not a .dvx archive.",
                       dorvex::ArchiveErrorFacts::about(dorvex::ArchiveSubject::not_an_archive));
  }
  return (dorvex::ArchiveHeader::parse(header).flags & dorvex::kFlagEncrypted) != 0;
}

}  // namespace qv
