/*
 * Builds and recognises kept-copy names by passing one fixed marker to the hidden-name helpers, so
 * both functions agree on the same name form.
 */
#include "fsops/kept_copy_name.h"

#include "base/temporary_name.h"

namespace qv {
namespace {

constexpr std::string_view kMarker = ".tbrx-old-";

}  // namespace

std::string kept_copy_beside(std::string_view path, std::string_view tag) {
  return dorvex::hidden_path(path, std::string(kMarker).append(tag));
}

std::optional<std::string_view> kept_copy_tag(std::string_view name) { return dorvex::hidden_tag(name, kMarker); }

}  // namespace qv
