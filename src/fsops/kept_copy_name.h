// Where the old content of a file is kept while the file is rewritten in place: "." + its name + ".tbrx-old-" +
// a tag, cut as temporary names are (base/temporary_name.h). Not a temporary name: the tidying up of dead
// processes' files never removes it, since it may be the only copy left of that content. Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Only the last component of `path` changes.
std::string kept_copy_beside(std::string_view path, std::string_view tag);

// The tag of the kept copy named `name`; nullopt for any other name.
std::optional<std::string_view> kept_copy_tag(std::string_view name);

}  // namespace qv
