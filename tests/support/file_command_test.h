// A test fixture for the file commands: the real bridge with drive C on "/", a temporary folder on it,
// and helpers to name and inspect files there.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/bridge_harness.h"
#include "support/failure_text.h"
#include "support/temp_dir.h"
#include "support/write_header.h"

namespace qv::testing {

// A folder on the memory file system (/dev/shm), removed with its contents when dropped; `path` is empty
// when there is none.
struct MemoryFolder {
  MemoryFolder() {
    std::string pattern = "/dev/shm/qv-test-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~MemoryFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  MemoryFolder(const MemoryFolder&) = delete;
  MemoryFolder& operator=(const MemoryFolder&) = delete;
  // Whether it lies on another device than `other`.
  bool on_other_device_than(const std::filesystem::path& other) const {
    struct stat mine {};
    struct stat theirs {};
    return !path.empty() && ::stat(path.c_str(), &mine) == 0 && ::stat(other.c_str(), &theirs) == 0 &&
           mine.st_dev != theirs.st_dev;
  }
  std::filesystem::path path;
};

// Lowers this process's file size limit while it lives, so writes past `bytes` fail with EFBIG instead of
// raising SIGXFSZ: a write error without filling a disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : old_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    struct rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit saved_ {};
  void (*old_handler_)(int);
};

class FileCommandTest : public ::testing::Test {
 protected:
  FileCommandTest() { harness.platform.mountinfo_text = mount_line("/", "ext4", "/dev/sda1"); }

  // The components of an absolute path on drive C.
  static Json components_of(const std::filesystem::path& path) {
    Json components = Json::array();
    for (const auto& part : path.relative_path()) components.push_back(part.string());
    return components;
  }
  // The components of `relative` inside the temporary folder.
  Json below(const std::filesystem::path& relative = {}) const {
    return components_of(relative.empty() ? dir.path() : dir.path() / relative);
  }

  Reply call(const std::string& name, const Json& args) { return harness.call(name, args); }
  // fs_write of one piece of the file at `target`, as the page sends it.
  Reply fs_write_piece(const std::filesystem::path& target, const std::string& data, const std::string& tag,
                       bool append, bool last) {
    const Json header = {{"drive", "C"}, {"path", components_of(target)}, {"tag", tag},
                         {"append", append}, {"last", last}, {"mtime", 0}};
    return harness.wait_reply(
        harness.send("fs_write", data, "application/octet-stream", {{"x-tbrx", uri_component(json_text(header))}}));
  }
  Json base_of(const std::filesystem::path& path) { return base_named(harness, path); }
  // fs_copy of the file at `from` to `to`.
  Reply fs_copy_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    return call("fs_copy", {{"fd", "C"}, {"fp", components_of(from)}, {"td", "C"}, {"tp", components_of(to)},
                            {"op", 7}, {"progress", {{"__channel__", 7}}}});
  }
  static std::string error_of(const Reply& reply) {
    return reply.ok() ? "<ok: " + reply.body_text() + ">" : failure_text(reply.failure());
  }

  // Every message sent on the channels of one call, in order.
  std::vector<Json> messages_of(std::uint64_t call_id) const {
    std::vector<Json> messages;
    for (const Outgoing& item : harness.received) {
      if (item.call_id == call_id && !item.reply) messages.push_back(Json::parse(item.message));
    }
    return messages;
  }

  // Names in `folder` that are part files.
  static std::vector<std::string> part_files(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.find(".tbrx-part-") != std::string::npos) found.push_back(name);
    }
    return found;
  }

  static void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // The content of the regular file at `path`. Anything else there is never read: a FIFO that a fault put in a
  // file's place would otherwise hold the test until its time-out instead of failing it.
  static std::string read_text(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "";
    struct stat info {};
    std::string text;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      text = "<not a regular file>";
    } else {
      char buffer[65536];
      ssize_t got;
      while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
  }

  BridgeHarness harness;
  TempDir dir;
};

}  // namespace qv::testing
