/*
 * Serves the page files from the embedded table. A key is hashed to one bucket's displacement
 * pair, and that pair picks a single entry; the entry's stored key confirms the match, and its
 * brotli stream is decompressed afresh on each lookup. serve_asset turns a request path into
 * candidate keys and tries them in turn, and content_type_for picks the reply's type from the
 * extension of the key that was found.
 */
#include "shell/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "shell/asset_hash.h"
#include "shell/url_text.h"

namespace qv {
namespace {

// The size both of the input slice fed to the decoder and of the output buffer emptied after each
// step.
constexpr std::size_t kStep = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// Succeeds only when the decoder reports the end of the stream exactly at the last input byte.
// Trailing bytes, a stream that stops early, an empty input or a decoding error all give nullopt.
std::optional<Bytes> decompress(std::span<const std::uint8_t> stream) {
  const std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  Bytes out;
  std::array<std::uint8_t, kStep> piece{};
  std::size_t offset = 0;
  for (;;) {
    const std::size_t in_step = std::min(kStep, stream.size() - offset);
    std::size_t available_in = in_step;
    const std::uint8_t* next_in = stream.data() + offset;
    std::size_t available_out = piece.size();
    std::uint8_t* next_out = piece.data();
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // The decoder may leave part of the slice unread; only the consumed bytes advance the offset,
    // so the rest is offered again on the next turn.
    offset += in_step - available_in;
    // The bytes produced this turn are kept whatever the result, before the next turn reuses the
    // buffer.
    out.insert(out.end(), piece.data(), next_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        return offset == stream.size() ? std::optional<Bytes>(std::move(out)) : std::nullopt;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        if (offset == stream.size()) return std::nullopt;  // cut short
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        // The buffer was full; the next turn empties it and goes on with the unread input.
        break;
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

struct ContentType {
  std::string_view extension;
  std::string_view type;
};

constexpr std::array kContentTypes = {
    ContentType{"html", "text/html"},        ContentType{"htm", "text/html"},
    ContentType{"js", "text/javascript"},    ContentType{"mjs", "text/javascript"},
    ContentType{"css", "text/css"},          ContentType{"json", "application/json"},
    ContentType{"webmanifest", "application/manifest+json"},
    ContentType{"txt", "text/plain"},        ContentType{"md", "text/markdown"},
    ContentType{"csv", "text/csv"},          ContentType{"xml", "application/xml"},
    ContentType{"svg", "image/svg+xml"},     ContentType{"png", "image/png"},
    ContentType{"jpg", "image/jpeg"},        ContentType{"jpeg", "image/jpeg"},
    ContentType{"gif", "image/gif"},         ContentType{"webp", "image/webp"},
    ContentType{"avif", "image/avif"},       ContentType{"bmp", "image/bmp"},
    ContentType{"ico", "image/x-icon"},      ContentType{"tif", "image/tiff"},
    ContentType{"tiff", "image/tiff"},       ContentType{"woff", "font/woff"},
    ContentType{"woff2", "font/woff2"},      ContentType{"ttf", "font/ttf"},
    ContentType{"otf", "font/otf"},          ContentType{"wasm", "application/wasm"},
    ContentType{"pdf", "application/pdf"},   ContentType{"mp3", "audio/mpeg"},
    ContentType{"wav", "audio/wav"},         ContentType{"ogg", "audio/ogg"},
    ContentType{"oga", "audio/ogg"},         ContentType{"opus", "audio/ogg"},
    ContentType{"flac", "audio/flac"},       ContentType{"m4a", "audio/mp4"},
    ContentType{"aac", "audio/aac"},         ContentType{"mp4", "video/mp4"},
    ContentType{"m4v", "video/mp4"},         ContentType{"webm", "video/webm"},
    ContentType{"ogv", "video/ogg"},         ContentType{"mov", "video/quicktime"},
    ContentType{"mkv", "video/x-matroska"},
};

// Only `a` is lowered, so `b` must already be lower case, as every extension in kContentTypes is.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

// "a//b/" becomes "a/b"; the empty path stays empty.
std::string joined_components(std::string_view path) {
  std::string out;
  std::size_t start = 0;
  // The `<=` lets the last component be taken, whether it follows the final slash or there is no
  // slash at all. Empty pieces between slashes are skipped.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) {
      if (!out.empty()) out.push_back('/');
      out.append(path.substr(start, end - start));
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

std::optional<Bytes> find_asset(const AssetTable& table, std::string_view key) {
  // Guards the two modulo operations below, which would divide by zero on an empty table.
  if (table.entries.empty() || table.displacements.empty()) return std::nullopt;
  const AssetHashes hashes = asset_hashes(table.hash_key, key);
  const auto& [d1, d2] = table.displacements[hashes.g % table.displacements.size()];
  const AssetEntry& entry =
      table.entries[displaced_index(hashes, d1, d2, static_cast<std::uint32_t>(table.entries.size()))];
  // The perfect hash sends every key to some entry, even a key that is not stored, so the stored
  // key must be compared.
  if (std::string_view(entry.key, entry.key_length) != key) return std::nullopt;
  return decompress({entry.data, entry.data_length});
}

std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path) {
  // The query and fragment are cut off before decoding, so an encoded '?' or '#' stays part of the
  // path.
  const std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  // A path that fails to decode becomes empty and so falls through to the page document.
  const std::string decoded = percent_decode(path).value_or(std::string());
  std::string base = joined_components(decoded);
  if (base.empty()) base = "index.html";
  // For "/help" the keys tried are "/help", "/help.html", "/help/index.html" and "/index.html",
  // and the first one found wins.
  for (const std::string& candidate : {base, base + ".html", base + "/index.html", std::string("index.html")}) {
    std::string key = "/" + candidate;
    if (auto body = find_asset(table, key)) {
      const std::string_view type = content_type_for(key);
      return ServedAsset{std::move(key), type, std::move(*body)};
    }
  }
  return std::nullopt;
}

std::string_view content_type_for(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  // A dot only counts when it follows the last slash. "/assets/x.JS" gives "text/javascript",
  // while "/v1.2/readme" has no extension.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const std::string_view extension = name.substr(dot + 1);
    for (const ContentType& row : kContentTypes) {
      if (equal_ignoring_case(extension, row.extension)) return row.type;
    }
  }
  return "application/octet-stream";
}

}  // namespace qv
