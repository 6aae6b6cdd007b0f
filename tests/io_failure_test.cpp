#include "fsops/io_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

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
      {ETXTBSY, std::strerror(ETXTBSY)},
      {ENAMETOOLONG, std::strerror(ENAMETOOLONG)},
      {EIO, std::strerror(EIO)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure_text(io_failure(c.code)), c.failure) << c.code;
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
  for (const auto& c : cases) EXPECT_EQ(failure_text(fs_failure(FsError(c.fault))), c.failure);
  EXPECT_EQ(failure_text(fs_failure(FsError::system(ENOSPC))), R"({"kind":"diskFull"})");
}

}  // namespace
}  // namespace qv
