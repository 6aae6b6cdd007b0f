// Where the hash chains write the diagnostics of a failed hop count. They go to standard output unless the
// holder's creator passes another output (tests capture them this way).
#pragma once

#include <functional>
#include <string_view>

namespace deflate_rebuild {

using DiagnosticsOutput = std::function<void(std::string_view)>;

void write_to_standard_output(std::string_view text);

}  // namespace deflate_rebuild
