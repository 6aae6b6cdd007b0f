// Runs the command-line compressors that serve as independent stream sources (gzip, pigz, zopfli).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace deflate_rebuild::testing {

// Runs argv (looked up on PATH) with standard output going to `output`; throws std::runtime_error when the
// program cannot start or exits with a failure.
void run_tool(const std::vector<std::string>& argv, const std::filesystem::path& output);

// The raw Deflate data of a single-member gzip file: everything after its header (the stream reader stops
// at the end of the stream, so the trailer may stay).
std::span<const std::uint8_t> gzip_member_body(std::span<const std::uint8_t> file);

std::vector<std::uint8_t> read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace deflate_rebuild::testing
