#include "platform/gio_trash.h"

#include <gio/gio.h>

#include <memory>

namespace qv {
namespace {

struct GObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorRelease {
  void operator()(GError* error) const { g_error_free(error); }
};

}  // namespace

std::optional<std::string> gio_move_to_trash(const std::string& path) {
  const std::unique_ptr<GFile, GObjectRelease> file(g_file_new_for_path(path.c_str()));
  GError* raw_error = nullptr;
  if (g_file_trash(file.get(), nullptr, &raw_error)) return std::nullopt;
  const std::unique_ptr<GError, GErrorRelease> error(raw_error);
  return std::string(error ? error->message : "the trash refused the item");
}

}  // namespace qv
