#include "fsops/io_failure.h"

#include <array>
#include <cerrno>

#include "common/name_escape.h"

namespace qv {
namespace {

struct ErrorKind {
  int code;
  FailureKind kind;
};

constexpr std::array kErrorKinds = {
    ErrorKind{ENOENT, FailureKind::not_found},
    ErrorKind{ENOTDIR, FailureKind::not_found},
    ErrorKind{EACCES, FailureKind::access_denied},
    ErrorKind{EPERM, FailureKind::access_denied},
    ErrorKind{EEXIST, FailureKind::exists},
    ErrorKind{ENOTEMPTY, FailureKind::not_empty},
    ErrorKind{EROFS, FailureKind::read_only},
    ErrorKind{ENOSPC, FailureKind::disk_full},
    ErrorKind{EDQUOT, FailureKind::disk_full},
    ErrorKind{EBUSY, FailureKind::busy},
    ErrorKind{EFBIG, FailureKind::too_large},
};

struct FaultFailure {
  FsFault fault;
  FailureKind kind;
  const char* text;  // the sentence of the kind `other`
};

constexpr std::array kFaultFailures = {
    FaultFailure{FsFault::is_folder, FailureKind::is_folder, nullptr},
    FaultFailure{FsFault::same_file, FailureKind::same_file, nullptr},
    FaultFailure{FsFault::cancelled, FailureKind::cancelled, nullptr},
    FaultFailure{FsFault::bad_write_tag, FailureKind::other, "Bad write tag"},
    FaultFailure{FsFault::folder_in_the_way, FailureKind::folder_in_the_way, nullptr},
    FaultFailure{FsFault::no_digest, FailureKind::other, "Cannot start a digest"},
    FaultFailure{FsFault::dangling_link, FailureKind::dangling_link, nullptr},
    FaultFailure{FsFault::source_changed, FailureKind::source_changed, nullptr},
    FaultFailure{FsFault::folder_replaced, FailureKind::folder_replaced, nullptr},
};

}  // namespace

Failure io_failure(std::error_code error) {
  if (error.category() == std::generic_category() || error.category() == std::system_category()) {
    for (const ErrorKind& entry : kErrorKinds) {
      if (entry.code == error.value()) return Failure(entry.kind);
    }
  }
  return Failure::other(error.message());
}

Failure fs_failure(const FsError& error) {
  if (error.fault() == FsFault::old_kept) {
    Json kept = Json::object();
    kept["name"] = escape_name(error.path());
    return Failure(FailureKind::old_kept, std::move(kept));
  }
  for (const FaultFailure& entry : kFaultFailures) {
    if (entry.fault != error.fault()) continue;
    return entry.text ? Failure::other(entry.text) : Failure(entry.kind);
  }
  return io_failure(error.os_code());
}

}  // namespace qv
