/*
 * Turns an IoError raised while a source file is read into an ArchiveError that names the file in
 * quotes. An early end of the source becomes a general error tagged as changed while packed.
 */
#include "media/media_errors.h"

#include "util/error_mapping.h"
#include "util/in_quotes.h"

namespace dorvex {

ArchiveError media_error(const std::filesystem::path& path, const IoError& error) {
  if (error.kind() == IoErrorKind::UnexpectedEof) {
    return ArchiveError(ArchiveErrorKind::general, in_quotes(path) + ": " + error.text(),
                        ArchiveErrorFacts::about(ArchiveSubject::changed_while_packed, path.string()));
  }
  // Every other kind goes through map_io_error, with the quoted path as its context.
  return map_io_error(error, in_quotes(path));
}

// Always a general error, unlike media_error, and it keeps the OS code of the failure.
ArchiveError read_error_on(const std::filesystem::path& path, const IoError& error) {
  return ArchiveError(ArchiveErrorKind::general, "Read error on " + in_quotes(path) + ": " + error.text(),
                      ArchiveErrorFacts::system(error.os_code(), path.string()));
}

}  // namespace dorvex
