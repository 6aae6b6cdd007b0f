// Byte counts for people: "512 B", "1.5 KiB", ... "1048576.0 TiB" (powers of 1024).
#pragma once

#include <cstdint>
#include <string>

namespace dorvex {

std::string format_size(std::uint64_t bytes);

}  // namespace dorvex
