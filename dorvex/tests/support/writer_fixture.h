// Helpers of the writer and extraction tests: option records, the index of an archive as the reader sees it,
// file times, a console that runs a hook on every status line, and child processes for resource limits and
// memory peaks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dorvex/archive_options.h"
#include "support/fake_console.h"

namespace dorvex::testing {

// Options of create_archive for the level (0-255) with one source per name, named by its last component.
ArchiveOptions pack_options(const std::filesystem::path& archive, const std::vector<std::filesystem::path>& sources,
                            std::uint8_t level);

// Options of extract_archive into the destination.
ArchiveOptions unpack_options(const std::filesystem::path& archive, const std::filesystem::path& destination,
                              std::optional<std::string> password = std::nullopt);

struct IndexEntry {
  std::string name;
  std::uint64_t mtime = 0;
  std::uint32_t mode = 0;
  std::uint64_t size = 0;
  bool folder = false;
  friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
};

// Every record of the archive in order, its data checked and skipped, and the end verified.
std::vector<IndexEntry> list_archive(const std::filesystem::path& archive,
                                     std::optional<std::string> password = std::nullopt);

void set_mtime(const std::filesystem::path& path, std::int64_t seconds);
std::int64_t mtime_of(const std::filesystem::path& path);
bool is_read_only(const std::filesystem::path& path);

// Runs the hook with every status line written to standard output.
class HookConsole final : public Console {
 public:
  explicit HookConsole(std::function<void(std::string_view)> hook) : hook_(std::move(hook)) {}
  FakeConsole inner;

  bool input_is_terminal() override { return inner.input_is_terminal(); }
  void write_error(std::string_view text) override { inner.write_error(text); }
  void write_output(std::string_view text) override {
    inner.write_output(text);
    hook_(text);
  }
  std::optional<SecretBytes> read_input_line() override { return inner.read_input_line(); }
  SecretBytes read_hidden(std::string_view prompt) override { return inner.read_hidden(prompt); }
  std::optional<SecretBytes> environment(const char* name) override { return inner.environment(name); }

 private:
  std::function<void(std::string_view)> hook_;
};

// Runs body in a child process with RLIMIT_FSIZE at limit bytes (SIGXFSZ ignored, so writes fail with EFBIG);
// returns what body returned (an error text, or "" for success).
std::string with_file_size_limit(std::uint64_t limit, const std::function<std::string()>& body);

// Runs body in a child process; returns how far its peak resident memory rose above what it started with, in KiB.
std::uint64_t memory_growth_kib(const std::function<void()>& body);

// The names of everything inside the folder (recursively, relative, sorted).
std::vector<std::string> folder_listing(const std::filesystem::path& folder);

}  // namespace dorvex::testing
