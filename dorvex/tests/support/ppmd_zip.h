// Zip files with one PPMd member (method 98), so that independent zip tools can check our PPMd streams
// and theirs can be fed to ours. Tests only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace dorvex::testing {

struct ZipPpmdMember {
  unsigned order = 0;
  unsigned memory_mib = 0;
  unsigned restore_method = 0;
  std::uint32_t plain_size = 0;
  std::vector<std::uint8_t> stream;  // the PPMd stream after the member's two-byte parameter header
};

// A zip holding `name` as a method-98 member made of `stream`; memory_mib must be 1 to 256.
std::vector<std::uint8_t> zip_with_ppmd_member(const std::string& name, std::span<const std::uint8_t> plain,
                                               unsigned order, unsigned memory_mib,
                                               std::span<const std::uint8_t> stream);

// The first member of a zip, which must be a PPMd member; throws std::runtime_error otherwise.
ZipPpmdMember first_ppmd_member(std::span<const std::uint8_t> zip);

// Runs a shell command and returns what it wrote to standard output; throws when it exits non-zero.
std::vector<std::uint8_t> command_output(const std::string& command);

std::vector<std::uint8_t> read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace dorvex::testing
