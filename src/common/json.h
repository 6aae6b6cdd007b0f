// The JSON and byte types every layer of the core answers with. Key order is part of every reply, so JSON
// objects keep the order their members were added in.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv {

using Json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

}  // namespace qv
