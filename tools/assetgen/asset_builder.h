// Builds the embedded asset table: every file compressed as one brotli stream, placed by a
// perfect-hash map, and written out as a C++ source with a binary blob beside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qv::assetgen {

using Bytes = std::vector<std::uint8_t>;

struct SourceFile {
  std::string key;  // "/index.html"
  Bytes content;
};

struct BuiltEntry {
  std::string key;
  Bytes compressed;
};

struct BuiltTable {
  std::uint64_t hash_key = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> displacements;
  std::vector<BuiltEntry> entries;  // in slot order
};

// Every regular file under `root`, keyed by its path from `root` with a leading "/", in key order.
std::vector<SourceFile> collect_files(const std::filesystem::path& root);

// Compresses at `brotli_quality`, files already compressed (fonts, pictures) at a fast level.
// Throws std::runtime_error when two files share a key or compression fails.
BuiltTable build_table(const std::vector<SourceFile>& files, int brotli_quality);

// Writes `<out_dir>/assets.bin` (all streams back to back) and `<out_dir>/embedded_assets.cpp`, which
// defines qv::embedded_assets() over it.
void write_table_source(const BuiltTable& table, const std::filesystem::path& out_dir);

}  // namespace qv::assetgen
