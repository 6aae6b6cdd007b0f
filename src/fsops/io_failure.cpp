/*
 * Maps file-operation failures to the Failure values the page receives. System errors are looked
 * up in an errno table, and any errno outside it becomes system_error carrying its symbolic name.
 * Faults that name files carry escaped names as JSON; faults in the fault table become plain
 * kinds, or Failure::fault when they have a detail; everything left falls back to the errno from
 * os_code.
 */
#include "fsops/io_failure.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/name_escape.h"

namespace qv {
namespace {

struct ErrorKind {
  int code;
  FailureKind kind;
};

// Codes that mean the same to the user share a kind: ENOENT and ENOTDIR are not_found, EACCES and
// EPERM are access_denied, and ENOSPC and EDQUOT are disk_full.
constexpr std::array kErrorKinds = {
    ErrorKind{ENOENT, FailureKind::not_found},        ErrorKind{ENOTDIR, FailureKind::not_found},
    ErrorKind{EACCES, FailureKind::access_denied},    ErrorKind{EPERM, FailureKind::access_denied},
    ErrorKind{EEXIST, FailureKind::exists},           ErrorKind{ENOTEMPTY, FailureKind::not_empty},
    ErrorKind{EROFS, FailureKind::read_only},         ErrorKind{ENOSPC, FailureKind::disk_full},
    ErrorKind{EDQUOT, FailureKind::disk_full},        ErrorKind{EBUSY, FailureKind::busy},
    ErrorKind{EFBIG, FailureKind::too_large},         ErrorKind{ENAMETOOLONG, FailureKind::name_too_long},
    ErrorKind{ELOOP, FailureKind::link_loop},         ErrorKind{EIO, FailureKind::io_error},
    ErrorKind{EINVAL, FailureKind::invalid_argument}, ErrorKind{EXDEV, FailureKind::cross_device},
    ErrorKind{ETXTBSY, FailureKind::text_busy},       ErrorKind{EMLINK, FailureKind::too_many_links},
    ErrorKind{EISDIR, FailureKind::is_folder},
};

struct FaultFailure {
  FsFault fault;
  FailureKind kind;
  const char* detail;  // a fault of the program: what went wrong, for its developers
};

// A non-null detail makes fs_failure report a program fault with that text in place of the kind.
constexpr std::array kFaultFailures = {
    FaultFailure{FsFault::is_folder, FailureKind::is_folder, nullptr},
    FaultFailure{FsFault::same_file, FailureKind::same_file, nullptr},
    FaultFailure{FsFault::cancelled, FailureKind::cancelled, nullptr},
    FaultFailure{FsFault::bad_write_tag, FailureKind::core_fault, "Bad write tag"},
    FaultFailure{FsFault::folder_in_the_way, FailureKind::folder_in_the_way, nullptr},
    FaultFailure{FsFault::no_digest, FailureKind::core_fault, "Cannot start a digest"},
    FaultFailure{FsFault::dangling_link, FailureKind::dangling_link, nullptr},
    FaultFailure{FsFault::source_changed, FailureKind::source_changed, nullptr},
    FaultFailure{FsFault::folder_replaced, FailureKind::folder_replaced, nullptr},
};

// "EHOSTDOWN"; a number the system has no name for as "E" and the number.
std::string symbolic_name(int code) {
  const char* name = ::strerrorname_np(code);
  // strerrorname_np, a GNU extension, returns null for a number it has no name for, so 9999
  // becomes "E9999".
  return name != nullptr ? name : "E" + std::to_string(code);
}

}  // namespace

Failure io_failure(std::error_code error) {
  for (const ErrorKind& entry : kErrorKinds) {
    if (entry.code == error.value()) return Failure(entry.kind);
  }
  return Failure(FailureKind::system_error, Json::object({{"error", symbolic_name(error.value())}}));
}

Failure fs_failure(const FsError& error) {
  // old_kept and changed_after_cut carry the same payload, the escaped full path under "name", and
  // differ only in their kind.
  if (error.fault() == FsFault::old_kept || error.fault() == FsFault::changed_after_cut) {
    Json kept = Json::object();
    kept["name"] = escape_name(error.path());
    return Failure(error.fault() == FsFault::old_kept ? FailureKind::old_kept : FailureKind::changed_after_crash,
                   std::move(kept));
  }
  if (error.fault() == FsFault::not_put_back) {
    Json names = Json::array();
    for (const std::string& name : error.names()) names.push_back(escape_name(name));
    return Failure(FailureKind::not_put_back, Json::object({{"name", escape_name(error.path())}, {"names", names}}));
  }
  if (error.fault() == FsFault::cut_unjournaled) {
    Json kept = Json::object();
    kept["name"] = escape_name(error.path());
    return Failure(FailureKind::may_be_cut_off, std::move(kept));
  }
  if (error.fault() == FsFault::unprotected) {
    // The reason nests the JSON of the errno's own io_failure, so it can be not_found or a
    // system_error with its symbolic name.
    return Failure(FailureKind::written_unprotected, Json::object({{"reason", io_failure(error.os_code()).json()}}));
  }
  // This runs only after the special faults above, which the table does not hold; base_changed is
  // not in the table either and is handled next.
  for (const FaultFailure& entry : kFaultFailures) {
    if (entry.fault != error.fault()) continue;
    return entry.detail ? Failure::fault(entry.detail) : Failure(entry.kind);
  }
  if (error.fault() == FsFault::base_changed) {
    Json changed = Json::object();
    // rfind returns npos for a path without a slash, and npos + 1 wraps to 0, so the whole path is
    // kept; "/a/b.txt" gives "b.txt".
    changed["name"] = escape_name(error.path().substr(error.path().rfind('/') + 1));
    return Failure(FailureKind::changed_on_disk, std::move(changed));
  }
  return io_failure(error.os_code());
}

}  // namespace qv
