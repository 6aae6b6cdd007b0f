#include "fsops/file_version.h"

#include "fsops/file_identity.h"

namespace qv {

// The text is that of an identity, with the change time where an identity has the making time.

FileVersion version_of(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_ctim.tv_sec, static_cast<std::uint32_t>(info.st_ctim.tv_nsec)};
}

std::string version_text(const FileVersion& version) {
  return identity_text({version.device, version.inode, version.changed_seconds, version.changed_nanoseconds});
}

std::optional<FileVersion> parse_version(std::string_view text) {
  const auto read = parse_identity(text);
  if (!read) return std::nullopt;
  return FileVersion{read->device, read->inode, read->made_seconds, read->made_nanoseconds};
}

}  // namespace qv
