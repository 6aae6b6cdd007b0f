// The order in which the entries of one block are written, so that similar files lie together: folders first,
// then files grouped by lower-case extension and lower-case name, then by the whole name, then walk order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "archive/source_entry.h"

namespace dorvex {

// Reorders the indices (into entries) in place; the sort is stable.
void order_entries(std::vector<std::size_t>& indices, const std::vector<SourceEntry>& entries);

// The ASCII-lower-cased text after the last "." of the name's last component; empty when there is no ".",
// when it is the component's first character or when nothing follows it.
std::string entry_extension(std::string_view name);

}  // namespace dorvex
