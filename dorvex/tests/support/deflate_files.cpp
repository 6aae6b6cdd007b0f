/*
 * Builds Deflate test inputs with zlib: text and markup from a seeded generator, raw streams, and
 * gzip, ZIP and PDF-like wrappings around them. raw_deflate is the one-call encoder shared by
 * gzip_member, zip_with_streams and pdf_with_stream. gzip_of_zeros runs its own deflate loop so
 * that large sizes never need all their input at once. The container fields go out little-endian
 * through append_le and the append overloads at the end of the file.
 */
#include "support/deflate_files.h"

#include <zlib.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>

#include "util/little_endian.h"

namespace dorvex::testing {

std::vector<std::uint8_t> deflate_sample_text(std::size_t size, std::uint32_t seed) {
  static constexpr std::string_view words[] = {"archive ", "panel ", "stream ", "the ", "folder ", "copy ",
                                               "of ",      "file ",  "\n",      "and ", "block ",  "data "};
  std::mt19937 random(seed);
  std::vector<std::uint8_t> out;
  while (out.size() < size) {
    // About a third of the picks are a random capital letter, which breaks up the word repeats.
    if (random() % 3 == 0) {
      out.push_back(static_cast<std::uint8_t>('A' + random() % 26));
    } else {
      append(out, words[random() % std::size(words)]);
    }
  }
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> document_markup(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> out;
  while (out.size() < size) {
    append(out, "<w:p><w:pPr><w:pStyle w:val=\"Body\"/></w:pPr><w:r><w:t xml:space=\"preserve\">");
    // Each paragraph gets 20 to 79 bytes of text under its own seed from the generator, so the
    // paragraphs differ while the markup around them repeats.
    append(out, deflate_sample_text(20 + random() % 60, random()));
    append(out, "</w:t></w:r></w:p>\n");
  }
  // Cutting to size may end the output in the middle of a tag.
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> raw_deflate(std::span<const std::uint8_t> plain, int level) {
  z_stream z{};
  // Window bits of -15 make zlib write a raw stream with no zlib header or trailer.
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  // The buffer is sized by deflateBound, so one Z_FINISH call has room for the whole stream.
  // deflateEnd runs before the result check, so the state is freed even when it throws.
  std::vector<std::uint8_t> out(deflateBound(&z, plain.size()));
  z.next_in = const_cast<Bytef*>(plain.data());
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

std::vector<std::uint8_t> gzip_member(std::span<const std::uint8_t> plain, std::uint8_t flags, int level) {
  // Fixed ten-byte gzip header with the caller's flag byte and a zero modification time.
  std::vector<std::uint8_t> out{0x1F, 0x8B, 0x08, flags, 0, 0, 0, 0, 0, 3};
  // The optional fields follow in gzip's order: extra (a 2-byte length and four bytes), name,
  // comment, header CRC. The name and comment carry their zero terminators through the explicit
  // string_view lengths.
  if ((flags & 0x04) != 0) {
    append_le<std::uint16_t>(out, 4);
    append(out, "XYAB");
  }
  if ((flags & 0x08) != 0) append(out, std::string_view("name.txt\0", 9));
  if ((flags & 0x10) != 0) append(out, std::string_view("a comment\0", 10));
  if ((flags & 0x02) != 0)
    append_le<std::uint16_t>(out, static_cast<std::uint16_t>(crc32(0, out.data(), static_cast<uInt>(out.size()))));
  append(out, raw_deflate(plain, level));
  append_le<std::uint32_t>(out, static_cast<std::uint32_t>(crc32(0, plain.data(), static_cast<uInt>(plain.size()))));
  append_le<std::uint32_t>(out, static_cast<std::uint32_t>(plain.size()));
  return out;
}

std::vector<std::uint8_t> gzip_of_zeros(std::uint64_t size) {
  z_stream z{};
  // Level 9, memory level 9 and the run-length strategy make zlib encode the zeros as long
  // matches.
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_RLE) != Z_OK) throw std::runtime_error("deflateInit2");
  const std::vector<std::uint8_t> zeros(1 << 20, 0);
  std::vector<std::uint8_t> out{0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 3};
  std::vector<std::uint8_t> piece(1 << 16);
  uLong crc = crc32(0, nullptr, 0);
  // Example: 2.5 MiB goes in as pieces of 1 MiB, 1 MiB and 0.5 MiB, the last with Z_FINISH. A size
  // of 0 goes straight to Z_FINISH.
  for (std::uint64_t left = size;;) {
    const auto take = static_cast<uInt>(std::min<std::uint64_t>(left, zeros.size()));
    crc = crc32(crc, zeros.data(), take);
    left -= take;
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = take;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int result = Z_OK;
    // Output drains 64 KiB at a time. A full piece means more may be pending, and after Z_FINISH
    // the loop runs until zlib reports the stream end.
    do {
      z.next_out = piece.data();
      z.avail_out = static_cast<uInt>(piece.size());
      result = deflate(&z, flush);
      out.insert(out.end(), piece.data(), piece.data() + (piece.size() - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    if (left == 0) break;
  }
  deflateEnd(&z);
  append_le<std::uint32_t>(out, static_cast<std::uint32_t>(crc));
  // The size field keeps only the low 32 bits of size.
  append_le<std::uint32_t>(out, static_cast<std::uint32_t>(size));
  return out;
}

std::vector<std::uint8_t> zip_with_streams(const std::vector<std::vector<std::uint8_t>>& plains) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> central;
  // Local headers and data go to out at once, and each central record goes to a separate buffer
  // that is appended after the last entry. The offset of each local header is saved for its
  // central record.
  for (std::size_t i = 0; i < plains.size(); ++i) {
    const std::string name = "entry" + std::to_string(i) + ".txt";
    const std::vector<std::uint8_t> stream = raw_deflate(plains[i]);
    const auto crc = static_cast<std::uint32_t>(crc32(0, plains[i].data(), static_cast<uInt>(plains[i].size())));
    const auto offset = static_cast<std::uint32_t>(out.size());
    // Local header: signature, version 20, flags 0, method 8, zero time and date, CRC, compressed
    // and plain sizes, name length and an empty extra field.
    append_le<std::uint32_t>(out, 0x04034B50);
    append_le<std::uint16_t>(out, 20);
    append_le<std::uint16_t>(out, 0);
    append_le<std::uint16_t>(out, 8);
    append_le<std::uint32_t>(out, 0);
    append_le<std::uint32_t>(out, crc);
    append_le<std::uint32_t>(out, static_cast<std::uint32_t>(stream.size()));
    append_le<std::uint32_t>(out, static_cast<std::uint32_t>(plains[i].size()));
    append_le<std::uint16_t>(out, static_cast<std::uint16_t>(name.size()));
    append_le<std::uint16_t>(out, 0);
    append(out, name);
    append(out, stream);
    append_le<std::uint32_t>(central, 0x02014B50);
    append_le<std::uint16_t>(central, 20);
    append_le<std::uint16_t>(central, 20);
    append_le<std::uint16_t>(central, 0);
    append_le<std::uint16_t>(central, 8);
    append_le<std::uint32_t>(central, 0);
    append_le<std::uint32_t>(central, crc);
    append_le<std::uint32_t>(central, static_cast<std::uint32_t>(stream.size()));
    append_le<std::uint32_t>(central, static_cast<std::uint32_t>(plains[i].size()));
    append_le<std::uint16_t>(central, static_cast<std::uint16_t>(name.size()));
    // Zero extra length, comment length, disk start and internal attributes, then zero external
    // attributes and the local header's offset.
    for (int k = 0; k < 4; ++k) append_le<std::uint16_t>(central, 0);
    append_le<std::uint32_t>(central, 0);
    append_le<std::uint32_t>(central, offset);
    append(central, name);
  }
  const auto central_offset = static_cast<std::uint32_t>(out.size());
  append(out, central);
  // End record: signature, both disk numbers zero in one 32-bit write, the entry count for this
  // disk and in total, the directory's size and offset, and no comment.
  append_le<std::uint32_t>(out, 0x06054B50);
  append_le<std::uint32_t>(out, 0);
  append_le<std::uint16_t>(out, static_cast<std::uint16_t>(plains.size()));
  append_le<std::uint16_t>(out, static_cast<std::uint16_t>(plains.size()));
  append_le<std::uint32_t>(out, static_cast<std::uint32_t>(central.size()));
  append_le<std::uint32_t>(out, central_offset);
  append_le<std::uint16_t>(out, 0);
  return out;
}

std::vector<std::uint8_t> pdf_with_stream(std::span<const std::uint8_t> plain, std::string_view line_end) {
  std::vector<std::uint8_t> out;
  // /Length stays 0 whatever the stream size. line_end lets a test choose the bytes between the
  // keyword and the data.
  append(out, "%PDF-1.4\n1 0 obj\n<< /Length 0 /Filter /FlateDecode >>\nstream");
  append(out, line_end);
  // Two zlib header bytes come before the raw stream.
  append(out, std::vector<std::uint8_t>{0x78, 0x9C});
  append(out, raw_deflate(plain));
  append(out, "\nendstream\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n");
  return out;
}

void append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void append(std::vector<std::uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace dorvex::testing
