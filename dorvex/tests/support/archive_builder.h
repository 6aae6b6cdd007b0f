// Builds small archives for the reader's tests from the container's own building blocks: header, optional
// encryption layer, body writer and records.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dorvex/body_method.h"
#include "engine/engine_spec.h"

namespace dorvex::testing {

struct TestEntry {
  std::string name;
  std::optional<std::string> content;  // nothing: a folder
};

struct BuildOptions {
  BodyMethod method = BodyMethod::stored;
  std::int32_t zstd_level = 3;
  EngineSpec block = EngineSpec::lzma2(1 << 20, 3, 0, 2);
  std::optional<std::string> password = std::nullopt;
  // Cheap costs keep the tests fast; the reader accepts any costs within its bounds.
  std::uint32_t m_cost = 256;
  std::uint32_t t_cost = 1;
  std::uint32_t p_cost = 4;
};

// The level-0 record stream of the entries (records and end record, no header).
std::vector<std::uint8_t> record_stream(const std::vector<TestEntry>& entries);

void build_archive(const std::filesystem::path& path, const std::vector<TestEntry>& entries,
                   const BuildOptions& options);

// The plain body bytes of a method-2 block sequence holding data, through BodyWriter.
std::vector<std::uint8_t> block_body(const std::vector<std::uint8_t>& data, EngineSpec spec);

}  // namespace dorvex::testing
