// Percent-encoding of URL path segments, as the page's encodeURIComponent writes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Nothing when an escape is malformed ("%4", "%zz").
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace qv
