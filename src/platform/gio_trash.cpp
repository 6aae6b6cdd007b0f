/*
 * Translates the outcome of GIO's g_file_trash into the core's Failure values. gio_move_to_trash
 * builds a GFile for the path, asks GIO to trash it, and on failure hands the GError to
 * trash_failure. trash_failure looks the code up in a fixed table of GIO codes and their
 * FailureKinds. A code outside the table, or an error of another domain, becomes system_error with
 * a symbolic name attached as JSON.
 */
#include "platform/gio_trash.h"

#include <gio/gio.h>

#include <array>
#include <memory>

namespace qv {
namespace {

// Deleters for unique_ptr, so the GFile and the GError are released on every return path.
struct GObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorRelease {
  void operator()(GError* error) const { g_error_free(error); }
};

struct TrashErrorKind {
  GIOErrorEnum code;
  FailureKind kind;
};

// Searched in order, first match wins; two GIO codes map to invalid_argument, so the mapping is
// many-to-one.
constexpr std::array kTrashErrorKinds = {
    TrashErrorKind{G_IO_ERROR_NOT_SUPPORTED, FailureKind::trash_unsupported},
    TrashErrorKind{G_IO_ERROR_NOT_FOUND, FailureKind::not_found},
    TrashErrorKind{G_IO_ERROR_PERMISSION_DENIED, FailureKind::access_denied},
    TrashErrorKind{G_IO_ERROR_EXISTS, FailureKind::exists},
    TrashErrorKind{G_IO_ERROR_IS_DIRECTORY, FailureKind::is_folder},
    TrashErrorKind{G_IO_ERROR_NOT_EMPTY, FailureKind::not_empty},
    TrashErrorKind{G_IO_ERROR_READ_ONLY, FailureKind::read_only},
    TrashErrorKind{G_IO_ERROR_NO_SPACE, FailureKind::disk_full},
    TrashErrorKind{G_IO_ERROR_BUSY, FailureKind::busy},
    TrashErrorKind{G_IO_ERROR_FILENAME_TOO_LONG, FailureKind::name_too_long},
    TrashErrorKind{G_IO_ERROR_TOO_MANY_LINKS, FailureKind::link_loop},
    TrashErrorKind{G_IO_ERROR_INVALID_ARGUMENT, FailureKind::invalid_argument},
    TrashErrorKind{G_IO_ERROR_INVALID_FILENAME, FailureKind::invalid_argument},
};

// "G_IO_ERROR_FAILED"; the code's number where GIO has no name for it.
std::string symbolic_name(gint code) {
  // The enum class is referenced so its value names can be read, and released only after the name
  // has been copied into the std::string.
  GEnumClass* codes = static_cast<GEnumClass*>(g_type_class_ref(G_TYPE_IO_ERROR_ENUM));
  const GEnumValue* value = g_enum_get_value(codes, code);
  std::string name = value != nullptr ? value->value_name : "G_IO_ERROR " + std::to_string(code);
  g_type_class_unref(codes);
  return name;
}

Failure trash_failure(const GError* error) {
  // A null error, or one from another domain, carries no GIO code to look up, so it is reported
  // under the generic name.
  if (error == nullptr || error->domain != G_IO_ERROR) {
    return Failure(FailureKind::system_error, Json::object({{"error", "G_IO_ERROR_FAILED"}}));
  }
  for (const TrashErrorKind& entry : kTrashErrorKinds) {
    if (entry.code == error->code) return Failure(entry.kind);
  }
  return Failure(FailureKind::system_error, Json::object({{"error", symbolic_name(error->code)}}));
}

}  // namespace

std::optional<Failure> gio_move_to_trash(const std::string& path) {
  const std::unique_ptr<GFile, GObjectRelease> file(g_file_new_for_path(path.c_str()));
  GError* raw_error = nullptr;
  // GIO fills raw_error only when g_file_trash returns false, so the success path owns no error.
  if (g_file_trash(file.get(), nullptr, &raw_error)) return std::nullopt;
  const std::unique_ptr<GError, GErrorRelease> error(raw_error);
  return trash_failure(error.get());
}

}  // namespace qv
