/*
 * Supports writer and extraction tests: it builds ArchiveOptions, lists an archive through the
 * real reader, reads and sets file times and write bits, and runs code in a forked child so that
 * resource limits and memory peaks stay out of the test process. in_child is the shared core. The
 * child sends either body's result or its exception text through a pipe. The parent reads until
 * the pipe closes and then requires a zero exit status.
 */
#include "support/writer_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <variant>

#include "archive/archive_reader.h"
#include "archive/record_reader.h"
#include "dorvex/archive_options.h"
#include "dorvex/read_archive.h"

namespace dorvex::testing {

ArchiveOptions pack_options(const std::filesystem::path& archive, const std::vector<std::filesystem::path>& sources,
                            std::uint8_t level) {
  ArchiveOptions options;
  options.archive_path = archive.string();
  for (const auto& source : sources) options.names.push_back(source.string());
  // The level byte is turned into a method and that method's own level.
  const LevelSettings settings = level_settings(level);
  options.method = settings.method;
  options.level = settings.level;
  options.quiet = true;
  options.name_mode = NameMode::last_component;
  options.archive_overwrite = ArchiveOverwrite::replace;
  return options;
}

ArchiveOptions unpack_options(const std::filesystem::path& archive, const std::filesystem::path& destination,
                              std::optional<std::string> password) {
  ArchiveOptions options = reader_options(archive.string(), password);
  options.destination = destination;
  return options;
}

std::vector<IndexEntry> list_archive(const std::filesystem::path& archive, std::optional<std::string> password) {
  FakeConsole console;
  const auto reader = open_archive(reader_options(archive.string(), password), console);
  // One 256 KiB buffer is reused for skipping the data of every entry.
  std::vector<std::uint8_t> scratch(262144);
  std::vector<IndexEntry> entries;
  for (;;) {
    // A record that is neither EndMarker nor EntryRecord makes std::get throw
    // std::bad_variant_access.
    const ArchiveRecord record = read_next_record(reader->body());
    if (std::holds_alternative<EndMarker>(record)) break;
    const EntryRecord& entry = std::get<EntryRecord>(record);
    // The record's no_data flag fills the entry's folder field.
    entries.push_back({entry.name, entry.mtime, entry.mode, entry.size, entry.no_data});
    // Data is skipped only for records that carry it, so the next read starts at the next record.
    if (!entry.no_data) skip_entry_data(reader->body(), entry, scratch, reader->progress());
  }
  // After the end marker, the rest of the body is checked as well.
  verify_end_of_archive(reader->body());
  return entries;
}

void set_mtime(const std::filesystem::path& path, std::int64_t seconds) {
  // Access and modification time are both set to the same whole second.
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  // AT_SYMLINK_NOFOLLOW sets a symlink's own times, not its target's, just as lstat reads them in
  // mtime_of.
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) throw std::runtime_error("utimensat");
}

std::int64_t mtime_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) throw std::runtime_error("lstat " + path.string());
  return info.st_mtim.tv_sec;
}

bool is_read_only(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) throw std::runtime_error("lstat " + path.string());
  // 0222 holds the write bits of owner, group and others: mode 0444 counts as read-only, 0644 does
  // not.
  return (info.st_mode & 0222) == 0;
}

namespace {

// Runs body in a child process and returns what it returned, or "exception: " and the text of what it threw.
std::string in_child(const std::function<std::string()>& body) {
  int channel[2];
  if (::pipe(channel) != 0) throw std::runtime_error("pipe");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    ::close(channel[0]);
    std::string text;
    try {
      text = body();
    } catch (const std::exception& error) {
      text = std::string("exception: ") + error.what();
    }
    // A partial write makes the child exit 1, which the parent reports as a child failure.
    const ssize_t written = ::write(channel[1], text.data(), text.size());
    ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  ::close(channel[1]);
  std::string text;
  char buffer[4096];
  // Reads until end of file, joining pieces of up to 4096 bytes.
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // An exception inside body is not a failure here, since it comes back as text; only a bad exit
  // or a signal throws.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("child failed");
  return text;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
std::uint64_t status_kib(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // Requiring ':' right after the field keeps "VmRSS" from matching a longer name that starts
    // the same way.
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
      // stoull skips the leading blanks and stops at the " kB" unit.
      return std::stoull(line.substr(field.size() + 1));
    }
  }
  throw std::runtime_error("no " + std::string(field) + " in /proc/self/status");
}

}  // namespace

std::string with_file_size_limit(std::uint64_t limit, const std::function<std::string()>& body) {
  // The limit is set after the fork, so it binds only the child.
  return in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // The soft and hard limits are both set to limit.
    const rlimit cap{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &cap);
    return body();
  });
}

std::uint64_t memory_growth_kib(const std::function<void()>& body) {
  const std::string text = in_child([&] {
    // The peak (VmHWM) is never below the resident size at the start, so the difference cannot
    // wrap: a start of 10000 and a peak of 18000 give 8000.
    const std::uint64_t start = status_kib("VmRSS");
    body();
    return std::to_string(status_kib("VmHWM") - start);
  });
  // A body that threw in the child is thrown again here with the same text.
  if (text.starts_with("exception: ")) throw std::runtime_error(text);
  return std::stoull(text);
}

std::vector<std::string> folder_listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // Folders are listed as well as files, each relative to the folder, such as "a/b.txt".
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    names.push_back(item.path().lexically_relative(folder).string());
  }
  // Sorting makes the result independent of the directory's iteration order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dorvex::testing
