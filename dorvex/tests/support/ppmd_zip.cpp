/*
 * Writes and reads minimal one-member zip archives around a PPMd stream, and provides small shell
 * and file helpers. zip_with_ppmd_member lays out, all little-endian through put16 and put32, a
 * local header, the two-byte PPMd parameter word and the stream, then one central directory entry
 * and the end record; it takes its CRC-32 from gzip. first_ppmd_member reads only the local header
 * at offset 0, checks bounds, and splits the parameter word back into order, memory and restore
 * method. Every failure is reported as std::runtime_error.
 */
#include "support/ppmd_zip.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace dorvex::testing {
namespace {

constexpr std::uint16_t kVersionNeeded = 63;  // 6.3 introduced PPMd members
constexpr std::uint16_t kMethodPpmd = 98;
constexpr std::uint16_t kDosDate = 0x21;  // 1980-01-01

// Low byte first: 0x1234 is written as 0x34, 0x12; bits above 16 are dropped.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// Bytes 0x50, 0x4B read as 0x4B50. The caller must keep at + 1 (or at + 3) inside the span.
std::uint32_t get16(std::span<const std::uint8_t> in, std::size_t at) { return in[at] | (in[at + 1] << 8); }
std::uint32_t get32(std::span<const std::uint8_t> in, std::size_t at) { return get16(in, at) | (get16(in, at + 2) << 16); }

// The CRC-32 from gzip's trailer, so that no checksum code is written here.
std::uint32_t crc32_by_gzip(std::span<const std::uint8_t> bytes) {
  // The pid in the name keeps parallel test processes from sharing one file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("dorvex-crc-" + std::to_string(::getpid()));
  write_file(path, bytes);
  // A gzip stream ends with the CRC-32 and then the input size, each four bytes little-endian, so
  // the CRC sits eight bytes from the end.
  const std::vector<std::uint8_t> packed = command_output("gzip -1 -c '" + path.string() + "'");
  std::filesystem::remove(path);
  if (packed.size() < 8) throw std::runtime_error("gzip gave no trailer");
  return get32(packed, packed.size() - 8);
}

}  // namespace

std::vector<std::uint8_t> zip_with_ppmd_member(const std::string& name, std::span<const std::uint8_t> plain,
                                               unsigned order, unsigned memory_mib,
                                               std::span<const std::uint8_t> stream) {
  const std::uint32_t crc = crc32_by_gzip(plain);
  // The member's packed size counts the two-byte parameter word ahead of the stream.
  const auto packed_size = static_cast<std::uint32_t>(stream.size() + 2);
  const auto plain_size = static_cast<std::uint32_t>(plain.size());
  std::vector<std::uint8_t> zip;

  put32(zip, 0x04034B50);
  put16(zip, kVersionNeeded);
  put16(zip, 0);
  put16(zip, kMethodPpmd);
  put16(zip, 0);
  put16(zip, kDosDate);
  put32(zip, crc);
  put32(zip, packed_size);
  put32(zip, plain_size);
  put16(zip, static_cast<std::uint32_t>(name.size()));
  put16(zip, 0);
  zip.insert(zip.end(), name.begin(), name.end());
  // Order 6 with 16 MiB gives 5 | (15 << 4) = 0xF5; memory_mib 256 fills bits 4 to 11 with 0xFF,
  // which is why memory must stay within 1 to 256 and order within 1 to 16.
  put16(zip, (order - 1) | ((memory_mib - 1) << 4));  // restore method 0 in the top four bits
  zip.insert(zip.end(), stream.begin(), stream.end());

  // The entry's offset is taken before it is written, for the end record.
  const auto directory_offset = static_cast<std::uint32_t>(zip.size());
  put32(zip, 0x02014B50);
  put16(zip, kVersionNeeded);
  put16(zip, kVersionNeeded);
  put16(zip, 0);
  put16(zip, kMethodPpmd);
  put16(zip, 0);
  put16(zip, kDosDate);
  put32(zip, crc);
  put32(zip, packed_size);
  put32(zip, plain_size);
  put16(zip, static_cast<std::uint32_t>(name.size()));
  for (int field = 0; field < 4; ++field) put16(zip, 0);  // extra, comment, disk, internal attributes
  put32(zip, 0);                                          // external attributes
  // The only member starts the file.
  put32(zip, 0);                                          // local header offset
  zip.insert(zip.end(), name.begin(), name.end());
  const auto directory_size = static_cast<std::uint32_t>(zip.size()) - directory_offset;

  put32(zip, 0x06054B50);
  put16(zip, 0);
  put16(zip, 0);
  // Entries on this disk and in total: one each.
  put16(zip, 1);
  put16(zip, 1);
  put32(zip, directory_size);
  put32(zip, directory_offset);
  // No archive comment.
  put16(zip, 0);
  return zip;
}

ZipPpmdMember first_ppmd_member(std::span<const std::uint8_t> zip) {
  // 30 is the fixed part of a local header, before the name and extra field.
  if (zip.size() < 30 || get32(zip, 0) != 0x04034B50) throw std::runtime_error("not a zip local header");
  if (get16(zip, 8) != kMethodPpmd) throw std::runtime_error("first member is not PPMd");
  const std::uint32_t packed_size = get32(zip, 18);
  // Data begins after the fixed header plus the name and extra lengths; a name "a.txt" with no
  // extra field puts it at 35.
  const std::size_t data = 30 + get16(zip, 26) + get16(zip, 28);
  // Fewer than two bytes cannot hold the parameter word.
  if (packed_size < 2 || data + packed_size > zip.size()) throw std::runtime_error("member out of bounds");
  const std::uint32_t parameters = get16(zip, data);
  ZipPpmdMember member;
  member.order = (parameters & 0xF) + 1;
  member.memory_mib = ((parameters >> 4) & 0xFF) + 1;
  member.restore_method = parameters >> 12;
  member.plain_size = get32(zip, 22);
  // The copied stream leaves out the parameter word.
  member.stream.assign(zip.begin() + static_cast<std::ptrdiff_t>(data + 2),
                       zip.begin() + static_cast<std::ptrdiff_t>(data + packed_size));
  return member;
}

std::vector<std::uint8_t> command_output(const std::string& command) {
  struct PipeCloser {
    // The deleter closes the pipe if reading throws before the explicit pclose.
    void operator()(FILE* pipe) const { ::pclose(pipe); }
  };
  FILE* raw = ::popen(command.c_str(), "r");
  if (raw == nullptr) throw std::runtime_error("cannot run: " + command);
  std::unique_ptr<FILE, PipeCloser> pipe(raw);
  std::vector<std::uint8_t> output;
  std::uint8_t buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof(buffer), pipe.get())) != 0;) {
    output.insert(output.end(), buffer, buffer + got);
  }
  // release hands the pipe over first, so it is closed once and its wait status kept.
  const int status = ::pclose(pipe.release());
  // A failed pclose, a death by signal or a non-zero exit all throw, and the gathered output is
  // dropped.
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("command failed: " + command);
  }
  return output;
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  // An empty file gives an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // One check after the write covers a failed open too, since that leaves the stream bad.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace dorvex::testing
