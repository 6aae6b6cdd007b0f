#include "fsops/kept_copy_name.h"

#include "base/temporary_name.h"

namespace qv {

std::string kept_copy_beside(std::string_view path, std::string_view tag) {
  return dorvex::hidden_path(path, std::string(".tbrx-old-").append(tag));
}

}  // namespace qv
