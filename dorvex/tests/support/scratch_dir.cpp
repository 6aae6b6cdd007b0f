/*
 * ScratchDir makes a unique folder under the system temporary directory with mkdtemp and removes
 * it, with everything in it, when destroyed; write and make_folder create paths inside it. The
 * free functions read and write whole files as bytes without reporting errors.
 */
#include "support/scratch_dir.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace dorvex::testing {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dvx-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so the string must be writable; its edited
  // text becomes the path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing, even when the folder has already
  // gone.
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchDir::write(std::string_view relative, std::string_view content) const {
  const std::filesystem::path file = path_ / relative;
  // Parent folders are made first, so a relative name such as "a/b/c.txt" works.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
  return file;
}

std::filesystem::path ScratchDir::make_folder(std::string_view relative) const {
  std::filesystem::create_directories(path_ / relative);
  return path_ / relative;
}

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file gives an empty vector rather than an error.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace dorvex::testing
