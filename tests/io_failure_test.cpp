/*
 * Checks that io_failure turns each errno value into one failure text, whether it is given as a
 * bare int or as a std::error_code in the system category: listed codes get a named kind, and any
 * other gets "systemError" with its symbolic name or, where it has none, "E" and the number. The
 * second test checks fs_failure: most FsFault values become a kind, two become plain message text,
 * and an FsError carrying a system code follows the errno table.
 */
#include "fsops/io_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/failure_text.h"

namespace qv {
namespace {

using testing::failure_text;

TEST(IoFailure, SystemErrorsByKind) {
  const struct {
    int code;
    std::string failure;
  } cases[] = {
      {ENOENT, R"({"kind":"notFound"})"},
      {ENOTDIR, R"({"kind":"notFound"})"},
      {EACCES, R"({"kind":"accessDenied"})"},
      {EPERM, R"({"kind":"accessDenied"})"},
      {EEXIST, R"({"kind":"exists"})"},
      {ENOTEMPTY, R"({"kind":"notEmpty"})"},
      {EROFS, R"({"kind":"readOnly"})"},
      {ENOSPC, R"({"kind":"diskFull"})"},
      {EDQUOT, R"({"kind":"diskFull"})"},
      {EBUSY, R"({"kind":"busy"})"},
      {EFBIG, R"({"kind":"tooLarge"})"},
      {ENAMETOOLONG, R"({"kind":"nameTooLong"})"},
      {ELOOP, R"({"kind":"linkLoop"})"},
      {EIO, R"({"kind":"ioError"})"},
      {EINVAL, R"({"kind":"invalidArgument"})"},
      {EXDEV, R"({"kind":"crossDevice"})"},
      {ETXTBSY, R"({"kind":"textBusy"})"},
      {EMLINK, R"({"kind":"tooManyLinks"})"},
      {EISDIR, R"({"kind":"isFolder"})"},
      // any other by its symbolic name, never the system's English
      {EHOSTDOWN, R"({"kind":"systemError","error":"EHOSTDOWN"})"},
      {ESTALE, R"({"kind":"systemError","error":"ESTALE"})"},
      {4095, R"({"kind":"systemError","error":"E4095"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure_text(io_failure(c.code)), c.failure) << c.code;
    // Both forms must give the same text, so a change to one path of io_failure shows up here for
    // every code.
    EXPECT_EQ(failure_text(io_failure(std::error_code(c.code, std::system_category()))), c.failure) << c.code;
  }
}

TEST(IoFailure, FaultsOfTheFileOperations) {
  const struct {
    FsFault fault;
    std::string failure;
  } cases[] = {
      {FsFault::is_folder, R"({"kind":"isFolder"})"},
      {FsFault::cancelled, R"({"kind":"cancelled"})"},
      {FsFault::folder_in_the_way, R"({"kind":"folderInTheWay"})"},
      {FsFault::same_file, R"({"kind":"sameFile"})"},
      {FsFault::bad_write_tag, "Bad write tag"},
      {FsFault::no_digest, "Cannot start a digest"},
  };
  // The last two cases expect bare message text rather than JSON.
  for (const auto& c : cases) EXPECT_EQ(failure_text(fs_failure(FsError(c.fault))), c.failure);
  // A wrapped system code goes through the same errno table, so ENOSPC becomes "diskFull" here as
  // it does above.
  EXPECT_EQ(failure_text(fs_failure(FsError::system(ENOSPC))), R"({"kind":"diskFull"})");
}

}  // namespace
}  // namespace qv
