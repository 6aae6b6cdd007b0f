// The page's files stored inside the program: a perfect-hash map from path keys ("/index.html") to
// brotli streams, generated at build time by tools/assetgen. Constant data; thread-safe to read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "lib/reply.h"

namespace qv {

struct AssetEntry {
  const char* key;
  std::size_t key_length;
  const std::uint8_t* data;  // one brotli stream
  std::size_t data_length;
};

struct AssetTable {
  std::uint64_t hash_key;
  std::span<const std::pair<std::uint32_t, std::uint32_t>> displacements;
  std::span<const AssetEntry> entries;
};

// The table generated from web/dist.
const AssetTable& embedded_assets();

// The entry of exactly this key, decompressed anew; nothing when the key is missing or its stream is
// damaged or cut short.
std::optional<Bytes> find_asset(const AssetTable& table, std::string_view key);

struct ServedAsset {
  std::string key;
  std::string_view content_type;
  Bytes body;
};

// A page request's path ("/", "/assets/x.js", "/help") to an asset: the path itself, then with ".html",
// then with "/index.html", and finally "/index.html", so an unknown path gets the page document.
// Nothing only when the table has no page document either.
std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path);

// The content type for a file name, by its extension ("application/octet-stream" when unknown).
std::string_view content_type_for(std::string_view name);

}  // namespace qv
