/*
 * Tests that io_error_text turns system error codes into short messages by kind, with codes
 * outside those kinds falling back to strerror. It also checks that the program's own messages are
 * cut at the first "(os error" marker.
 */
#include "fsops/io_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace qv {
namespace {

TEST(IoErrorText, SystemErrorsByKind) {
  const struct {
    int code;
    std::string text;
  } cases[] = {
      {ENOENT, "Not found"},
      {ENOTDIR, "Not found"},
      {EACCES, "Access denied"},
      {EPERM, "Access denied"},
      {EEXIST, "Already exists"},
      {ENOTEMPTY, "The folder is not empty"},
      {EROFS, "The drive is read-only"},
      {ENOSPC, "The disk is full"},
      {EDQUOT, "The disk is full"},
      {EBUSY, "The file is in use by another program"},
      {ETXTBSY, std::strerror(ETXTBSY)},
      {ENAMETOOLONG, std::strerror(ENAMETOOLONG)},
      {EIO, std::strerror(EIO)},
  };
  // Each code is checked through both overloads: the raw errno value and a std::error_code in the
  // system category must give the same text.
  for (const auto& c : cases) {
    EXPECT_EQ(io_error_text(c.code), c.text) << c.code;
    EXPECT_EQ(io_error_text(std::error_code(c.code, std::system_category())), c.text) << c.code;
  }
}

TEST(IoErrorText, OwnMessagesAreCutAtTheFirstOsErrorMarker) {
  EXPECT_EQ(io_error_text("Something broke"), "Something broke");
  EXPECT_EQ(io_error_text("Something broke (os error 5)"), "Something broke");
  // Everything from the first marker on is dropped, along with the space before it, so "a (os
  // error 1) b (os error 2)" keeps only "a".
  EXPECT_EQ(io_error_text("a (os error 1) b (os error 2)"), "a");
  EXPECT_EQ(io_error_text(""), "");
}

}  // namespace
}  // namespace qv
