#include "asset_builder.h"

#include <brotli/encode.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "shell/asset_hash.h"

namespace qv::assetgen {
namespace {

constexpr std::size_t kEntriesPerPair = 5;
constexpr int kHashKeyAttempts = 64;
// Files that are compressed already (fonts, pictures) gain nothing from brotli's slow levels.
constexpr int kPrecompressedQuality = 1;
constexpr std::string_view kPrecompressedExtensions[] = {".woff2", ".woff", ".webp", ".png", ".jpg", ".jpeg", ".gif"};

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

int quality_for(std::string_view key, int quality) {
  for (const std::string_view extension : kPrecompressedExtensions) {
    if (key.ends_with(extension)) return std::min(quality, kPrecompressedQuality);
  }
  return quality;
}

Bytes compress(const Bytes& content, int quality) {
  Bytes out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(), content.data(),
                             &size, out.data())) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

// Places every key, bucket by bucket from the largest, or gives up for this hash key.
std::optional<BuiltTable> place(const std::vector<SourceFile>& files, std::uint64_t hash_key) {
  const auto n = static_cast<std::uint32_t>(files.size());
  const std::size_t pair_count = (files.size() + kEntriesPerPair - 1) / kEntriesPerPair;
  std::vector<AssetHashes> hashes;
  std::vector<std::vector<std::uint32_t>> buckets(pair_count);
  for (std::uint32_t i = 0; i < n; ++i) {
    hashes.push_back(asset_hashes(hash_key, files[i].key));
    buckets[hashes.back().g % pair_count].push_back(i);
  }
  std::vector<std::size_t> order(pair_count);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return buckets[a].size() > buckets[b].size(); });

  BuiltTable table;
  table.hash_key = hash_key;
  table.displacements.assign(pair_count, {0, 0});
  std::vector<std::optional<std::uint32_t>> slots(n);
  for (const std::size_t bucket : order) {
    bool placed = buckets[bucket].empty();
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        std::set<std::uint32_t> taken;
        for (const std::uint32_t file : buckets[bucket]) {
          const std::uint32_t slot = displaced_index(hashes[file], d1, d2, n);
          if (slots[slot] || !taken.insert(slot).second) break;
        }
        if (taken.size() != buckets[bucket].size()) continue;
        for (const std::uint32_t file : buckets[bucket]) slots[displaced_index(hashes[file], d1, d2, n)] = file;
        table.displacements[bucket] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return std::nullopt;
  }
  for (const auto& slot : slots) table.entries.push_back({files[*slot].key, {}});
  return table;
}

std::string c_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\' && c != '?') {
      out.push_back(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
      out += escaped;
    }
  }
  return out + "\"";
}

void write_file(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

std::vector<SourceFile> collect_files(const std::filesystem::path& root) {
  std::vector<SourceFile> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    files.push_back({"/" + item.path().lexically_relative(root).generic_string(), read_file(item.path())});
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  return files;
}

BuiltTable build_table(const std::vector<SourceFile>& files, int brotli_quality) {
  if (files.empty()) throw std::runtime_error("the page has no files to embed");
  std::set<std::string> keys;
  for (const SourceFile& file : files) {
    if (!keys.insert(file.key).second) throw std::runtime_error("two files share the key " + file.key);
  }
  for (int attempt = 0; attempt < kHashKeyAttempts; ++attempt) {
    auto table = place(files, mix64(0x5176617374696c65ULL + static_cast<std::uint64_t>(attempt)));
    if (!table) continue;
    for (BuiltEntry& entry : table->entries) {
      const auto file = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.key == entry.key; });
      entry.compressed = compress(file->content, quality_for(entry.key, brotli_quality));
    }
    return std::move(*table);
  }
  throw std::runtime_error("no perfect-hash placement found for the asset table");
}

void write_table_source(const BuiltTable& table, const std::filesystem::path& out_dir) {
  std::string blob;
  std::ostringstream entries;
  for (const BuiltEntry& entry : table.entries) {
    entries << "    {" << c_string(entry.key) << ", " << entry.key.size() << ", qv_embedded_asset_blob + "
            << blob.size() << ", " << entry.compressed.size() << "},\n";
    blob.append(entry.compressed.begin(), entry.compressed.end());
  }
  std::ostringstream pairs;
  for (const auto& [d1, d2] : table.displacements) pairs << "    {" << d1 << "u, " << d2 << "u},\n";

  const std::string blob_path = std::filesystem::absolute(out_dir / "assets.bin").string();
  if (blob_path.find_first_of("\"\\\n") != std::string::npos) {
    throw std::runtime_error("the build folder's path cannot be used by .incbin: " + blob_path);
  }
  std::ostringstream source;
  source << "// Generated by tools/assetgen from web/dist. Do not edit.\n"
         << "#include \"shell/asset_table.h\"\n\n"
         << "asm(\".section .rodata\\n.balign 16\\n.globl qv_embedded_asset_blob\\n"
         << ".hidden qv_embedded_asset_blob\\nqv_embedded_asset_blob:\\n"
         << ".incbin \\\"" << blob_path << "\\\"\\n.byte 0\\n.previous\\n\");\n\n"
         << "extern \"C\" const std::uint8_t qv_embedded_asset_blob[];\n\n"
         << "namespace qv {\nnamespace {\n\n"
         << "constexpr std::pair<std::uint32_t, std::uint32_t> kDisplacements[] = {\n"
         << pairs.str() << "};\n\n"
         << "const AssetEntry kEntries[] = {\n"
         << entries.str() << "};\n\n"
         << "}  // namespace\n\n"
         << "const AssetTable& embedded_assets() {\n"
         << "  static const AssetTable table{" << table.hash_key << "ULL, kDisplacements, kEntries};\n"
         << "  return table;\n}\n\n"
         << "}  // namespace qv\n";
  std::filesystem::create_directories(out_dir);
  write_file(std::filesystem::path(blob_path), blob);
  write_file(out_dir / "embedded_assets.cpp", source.str());
}

}  // namespace qv::assetgen
