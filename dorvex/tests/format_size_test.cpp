/*
 * Checks format_size: whole bytes below 1024, then the largest binary unit up to TiB, with one
 * decimal.
 */
#include <gtest/gtest.h>

#include "util/format_size.h"

namespace dorvex {
namespace {

TEST(FormatSize, UnitsAndOneDecimal) {
  // 1048575 stays in KiB and rounds to 1024.0.
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},
      {1048575, "1024.0 KiB"},
      {1048576, "1.0 MiB"},
      {5ull << 30, "5.0 GiB"},
      {1ull << 50, "1024.0 TiB"},
      {1ull << 60, "1048576.0 TiB"},
      {UINT64_MAX, "16777216.0 TiB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(format_size(bytes), text) << bytes;
}

}  // namespace
}  // namespace dorvex
