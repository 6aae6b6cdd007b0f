// Names of the temporary files that grow beside a target (part files, a new archive before its rename): the
// target's name with a suffix, in the same folder. When the whole would pass the 255-byte limit of one name,
// the target's name is cut at a character boundary and a hash of the whole name keeps it apart from other
// targets that share the cut: "<first bytes of the name>~<16 hex digits><suffix>". Thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dorvex {

inline constexpr std::size_t kLongestName = 255;

// `name` is one path component (bytes, not necessarily UTF-8); `suffix` is ASCII and far below the limit.
std::string temporary_name(std::string_view name, std::string_view suffix);

// The same for a whole path: only its last component changes. A path ending in "/" names a folder, whose
// temporary file is the suffix alone, inside it.
std::string temporary_path(std::string_view path, std::string_view suffix);

}  // namespace dorvex
