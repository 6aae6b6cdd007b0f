/*
 * Checks, case by case, the kind and message that map_io_error gives for an IoError and the
 * context it happened in. The cases expect authentication failures to be told apart by the chunk
 * that failed, whatever the context. Some error texts read as damage with the context replaced,
 * and the other errors keep the context as a prefix.
 */
#include <gtest/gtest.h>

#include "util/error_mapping.h"

namespace dorvex {
namespace {

TEST(MapIoError, FirstMatchingRuleWins) {
  struct Case {
    IoError error;
    std::string context;
    ArchiveErrorKind kind;
    std::string message;
  };
  // A failure in the first chunk reads as a wrong password even under "Write error". A failure in
  // a later chunk reads as damage with a right password. A truncation adds its own wording, and an
  // OS error keeps its errno text and number.
  const std::vector<Case> cases = {
      {IoError(IoErrorKind::InvalidData, "authentication failed", AuthFailure::first_chunk), "Write error",
       ArchiveErrorKind::wrong_password, "Wrong password, or the archive is damaged / has been tampered with."},
      {IoError(IoErrorKind::InvalidData, "authentication failed", AuthFailure::later_chunk), "Reading archive",
       ArchiveErrorKind::damaged_after_password,
       "Archive is damaged: a part of it is missing or has been changed (the password is right)."},
      {IoError(IoErrorKind::UnexpectedEof, "failed to fill whole buffer"), "Reading archive",
       ArchiveErrorKind::damaged, "Reading archive: unexpected end of archive (file truncated?)"},
      {IoError(IoErrorKind::Other, "incomplete data"), "Verifying end of archive", ArchiveErrorKind::damaged,
       "Archive is damaged: incomplete data"},
      {IoError(IoErrorKind::Other, "Unknown frame descriptor"), "Reading archive", ArchiveErrorKind::damaged,
       "Archive is damaged: Unknown frame descriptor"},
      {IoError(IoErrorKind::Other, "memory"), "Cannot start decompressor", ArchiveErrorKind::general,
       "Cannot start decompressor: memory"},
      {IoError(IoErrorKind::InvalidData, "invalid audio parameters"), "Reading media data",
       ArchiveErrorKind::damaged, "Reading media data: invalid audio parameters"},
      {IoError::from_errno(ENOSPC), "Write error", ArchiveErrorKind::general,
       "Write error: No space left on device (os error 28)"},
      {IoError(IoErrorKind::InvalidInput, "invalid options"), "Reading archive", ArchiveErrorKind::general,
       "Reading archive: invalid options"},
  };
  for (const Case& c : cases) {
    const ArchiveError mapped = map_io_error(c.error, c.context);
    // The expected message doubles as the note for the kind check, so a wrong kind names its case.
    EXPECT_EQ(mapped.kind(), c.kind) << c.message;
    EXPECT_EQ(mapped.message(), c.message);
  }
}

}  // namespace
}  // namespace dorvex
