/*
 * Tests the hashed asset table. find_asset looks up a key and unpacks its entry, serve_asset maps
 * a request path to a key with a fallback to /index.html, and content_type_for picks a type from
 * the extension. OwnedTable builds a table in memory with assetgen::build_table and lends it out
 * as an AssetTable view, so tests can damage entry streams and look them up again. The last test
 * compares the embedded table with every file under QV_WEB_DIST.
 */
#include "shell/asset_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "asset_builder.h"

namespace qv {
namespace {

// An in-memory table, built the way assetgen builds the embedded one.
struct OwnedTable {
  // The table is built once; its entries stay here so that a test can change their streams in
  // place.
  explicit OwnedTable(const std::vector<assetgen::SourceFile>& files) : built(assetgen::build_table(files, 5)) {}
  // Points the lookup entries at the current (possibly damaged) streams.
  AssetTable view() {
    // Rebuilt on each call so that the view points at the entries' current buffers, which may have
    // moved after a test changed them.
    entries.clear();
    for (const auto& e : built.entries) {
      entries.push_back({e.key.data(), e.key.size(), e.compressed.data(), e.compressed.size()});
    }
    // The view holds pointers into `built` and `entries`, so it is only valid while this
    // OwnedTable lives and its entries stay unchanged.
    return {built.hash_key, built.displacements, entries};
  }
  assetgen::BuiltEntry& entry(std::string_view key) {
    for (auto& e : built.entries) {
      if (e.key == key) return e;
    }
    // With no entry for the key, throws out_of_range carrying the key.
    throw std::out_of_range(std::string(key));
  }

  assetgen::BuiltTable built;
  std::vector<AssetEntry> entries;
};

assetgen::Bytes text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::string text_of(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

std::vector<assetgen::SourceFile> sample_files() {
  std::vector<assetgen::SourceFile> files = {
      {"/index.html", text_bytes("<!doctype html><title>Quorvastile</title>")},
      {"/help.html", text_bytes("help page")},
      {"/guide/index.html", text_bytes("guide")},
      {"/guide/img/en/main.webp", text_bytes("RIFF....WEBP")},
      {"/empty.txt", {}},
  };
  assetgen::Bytes big(20000);  // several 4096-byte decoding steps in and out
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>((i * 7919) >> 3);
  files.push_back({"/assets/big.bin", big});
  // Forty one-byte font entries make the table larger; font-40 is never added, so it can serve as
  // a missing key.
  for (int i = 0; i < 40; ++i) files.push_back({"/assets/font-" + std::to_string(i) + ".woff2", text_bytes("f")});
  return files;
}

TEST(AssetTable, EveryFileOfATableRoundTripsAndOnlyExactKeysMatch) {
  const auto files = sample_files();
  OwnedTable table(files);
  for (const auto& file : files) {
    const auto found = find_asset(table.view(), file.key);
    ASSERT_TRUE(found) << file.key;
    EXPECT_EQ(*found, Bytes(file.content.begin(), file.content.end())) << file.key;
  }
  // Matching is exact: a key without its leading slash, in another case, with a shorter extension,
  // one past the last font, or empty finds nothing.
  for (const std::string_view missing : {"index.html", "/INDEX.HTML", "/index.htm", "/assets/font-40.woff2", ""}) {
    EXPECT_FALSE(find_asset(table.view(), missing)) << missing;
  }
}

TEST(AssetTable, APageSizedTablePlacesEveryKey) {
  std::vector<assetgen::SourceFile> files;
  for (int i = 0; i < 455; ++i) {
    files.push_back({"/assets/Family-" + std::to_string(i * 7) + "-latin-400-normal.woff2", text_bytes(std::to_string(i))});
  }
  OwnedTable table(files);
  // 455 keys yield 91 displacements here, which is 455 divided by 5.
  EXPECT_EQ(table.built.displacements.size(), 91u);
  for (const auto& file : files) {
    const auto found = find_asset(table.view(), file.key);
    ASSERT_TRUE(found) << file.key;
    EXPECT_EQ(*found, Bytes(file.content.begin(), file.content.end()));
  }
}

TEST(AssetTable, RequestsMapToKeysWithFallbacksToThePageDocument) {
  OwnedTable table(sample_files());
  struct Case {
    std::string_view request;
    std::string_view key;
  };
  // Empty and / give /index.html, a name without an extension gains .html, a folder gains
  // index.html, repeated slashes collapse, a query is dropped and %2F is decoded. Unknown paths
  // and bad escapes fall back to /index.html.
  for (const Case& c : {Case{"/", "/index.html"}, Case{"", "/index.html"}, Case{"/help", "/help.html"},
                        Case{"/guide/", "/guide/index.html"}, Case{"/guide", "/guide/index.html"},
                        Case{"//guide//img/en/main.webp", "/guide/img/en/main.webp"},
                        Case{"/guide/img/en/main.webp?v=2", "/guide/img/en/main.webp"},
                        Case{"/guide%2Fimg/en/main.webp", "/guide/img/en/main.webp"},
                        Case{"/no/such/file.js", "/index.html"}, Case{"/%zz", "/index.html"}}) {
    const auto served = serve_asset(table.view(), c.request);
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(served->key, c.key) << c.request;
  }
  EXPECT_EQ(serve_asset(table.view(), "/")->content_type, "text/html");
  EXPECT_EQ(serve_asset(table.view(), "/guide/img/en/main.webp")->content_type, "image/webp");
}

TEST(AssetTable, DamagedOrCutEntriesAreNotFoundAndFallBack) {
  OwnedTable table(sample_files());
  auto& big = table.entry("/assets/big.bin").compressed;
  // Halving the big entry's stream cuts it part way through.
  big.resize(big.size() / 2);
  // Replaces the help page's stream with bytes that do not form a valid stream.
  table.entry("/help.html").compressed.assign({0xff, 0xff, 0xff, 0xff});
  table.entry("/guide/index.html").compressed.push_back(0);  // trailing garbage after the stream
  EXPECT_FALSE(find_asset(table.view(), "/assets/big.bin"));
  EXPECT_FALSE(find_asset(table.view(), "/help.html"));
  EXPECT_FALSE(find_asset(table.view(), "/guide/index.html"));
  // A request whose own entry is damaged falls back to the page document, as a missing one does.
  EXPECT_EQ(serve_asset(table.view(), "/help")->key, "/index.html");
}

TEST(AssetTable, ContentTypesFollowTheExtension) {
  struct Case {
    std::string_view name;
    std::string_view type;
  };
  // Extensions match in any case; a dot in a folder name is not an extension, and names with no
  // known extension get octet-stream.
  for (const Case& c : {Case{"/a.js", "text/javascript"}, Case{"/a.CSS", "text/css"}, Case{"/f.woff2", "font/woff2"},
                        Case{"/manifest.webmanifest", "application/manifest+json"}, Case{"/x.PNG", "image/png"},
                        Case{"/v.webm", "video/webm"}, Case{"/v.MKV", "video/x-matroska"},
                        Case{"/d.pdf", "application/pdf"},
                        Case{"/dir.d/noext", "application/octet-stream"}, Case{"/a.unknown", "application/octet-stream"}}) {
    EXPECT_EQ(content_type_for(c.name), c.type) << c.name;
  }
}

TEST(EmbeddedAssets, EveryBuiltFileRoundTrips) {
  // QV_WEB_DIST names the folder whose files make up the embedded table.
  const std::filesystem::path dist = QV_WEB_DIST;
  std::size_t files = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(dist)) {
    if (!item.is_regular_file()) continue;
    ++files;
    std::ifstream in(item.path(), std::ios::binary);
    const Bytes content(std::istreambuf_iterator<char>(in), {});
    // A key is the path relative to that folder, with forward slashes and a leading slash.
    const std::string key = "/" + item.path().lexically_relative(dist).generic_string();
    const auto found = find_asset(embedded_assets(), key);
    ASSERT_TRUE(found) << key;
    EXPECT_EQ(*found, content) << key;
  }
  // Equal counts mean the table holds no entry beyond the folder's files.
  EXPECT_EQ(files, embedded_assets().entries.size());
  const auto page = serve_asset(embedded_assets(), "/unknown/route");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->key, "/index.html");
  // The fallback is the real page, which holds the app's mount element.
  EXPECT_NE(text_of(page->body).find("<div id=\"app\" tabindex=\"-1\"></div>"), std::string::npos);
}

}  // namespace
}  // namespace qv
