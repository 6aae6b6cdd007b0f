/*
 * Turns file-operation failures into short texts for the user by looking codes up in two fixed
 * tables. The error_code overload checks its table only for generic or system category errors and
 * otherwise falls back to the system's message; fs_error_text checks the fault table first, then
 * passes the error's os_code on to io_error_text.
 */
#include "fsops/io_error_text.h"

#include <array>
#include <cerrno>

namespace qv {
namespace {

struct ErrorText {
  int code;
  const char* text;
};

// Several codes share one text: ENOENT and ENOTDIR both read "Not found", and ENOSPC and EDQUOT
// both read "The disk is full".
constexpr std::array kShortTexts = {
    ErrorText{ENOENT, "Not found"},
    ErrorText{ENOTDIR, "Not found"},
    ErrorText{EACCES, "Access denied"},
    ErrorText{EPERM, "Access denied"},
    ErrorText{EEXIST, "Already exists"},
    ErrorText{ENOTEMPTY, "The folder is not empty"},
    ErrorText{EROFS, "The drive is read-only"},
    ErrorText{ENOSPC, "The disk is full"},
    ErrorText{EDQUOT, "The disk is full"},
    ErrorText{EBUSY, "The file is in use by another program"},
};

struct FaultText {
  FsFault fault;
  const char* text;
};

constexpr std::array kFaultTexts = {
    FaultText{FsFault::is_folder, "Is a folder"},
    FaultText{FsFault::same_file, "The source and the target are the same file"},
    FaultText{FsFault::cancelled, "Cancelled"},
    FaultText{FsFault::bad_write_tag, "Bad write tag"},
    FaultText{FsFault::folder_in_the_way, "A folder with this name exists"},
    FaultText{FsFault::no_digest, "Cannot start a digest"},
    FaultText{FsFault::dangling_link, "The link points to a missing file"},
};

}  // namespace

std::string io_error_text(std::error_code error) {
  if (error.category() == std::generic_category() || error.category() == std::system_category()) {
    for (const ErrorText& entry : kShortTexts) {
      if (entry.code == error.value()) return entry.text;
    }
  }
  return io_error_text(error.message());
}

std::string io_error_text(std::string_view message) {
  // find returns npos when the marker is absent, and substr(0, npos) keeps the whole message, so
  // "Broken pipe (os error 32)" becomes "Broken pipe" and a message without the marker is kept
  // unchanged.
  return std::string(message.substr(0, message.find(" (os error")));
}

std::string fs_error_text(const FsError& error) {
  for (const FaultText& entry : kFaultTexts) {
    if (entry.fault == error.fault()) return entry.text;
  }
  return io_error_text(error.os_code());
}

}  // namespace qv
