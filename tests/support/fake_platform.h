// A Platform whose mounts, labels and environment are set by the test; trash and program starts are recorded
// (and processes really started when the test asks for it).
#pragma once

#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/mountinfo.h"
#include "platform/platform.h"
#include "platform/process_launch.h"

namespace qv::testing {

class FakePlatform : public Platform {
 public:
  std::string mountinfo_text;
  std::map<std::string, std::string> labels;     // device -> label
  std::set<std::string> removable;               // devices
  std::set<std::string> not_directories;         // mount paths that are files
  std::map<std::string, std::string> environment;
  std::optional<std::string> home;
  int mount_reads = 0;
  std::vector<std::string> trashed;                 // paths handed to move_to_trash
  std::optional<std::string> trash_failure;         // the description move_to_trash answers, when set
  std::vector<SpawnSpec> started;                   // specs handed to start_process
  std::set<std::string> unstartable;                // programs (argv[0]) that cannot be started
  bool run_processes = false;                       // start the recorded specs for real
  std::vector<std::string> opened;                  // targets handed to open_with_default_program
  std::optional<std::string> open_failure;

  std::vector<MountEntry> mounts() override {
    ++mount_reads;
    return parse_mountinfo(mountinfo_text);
  }
  std::string volume_label(const std::string& device) override {
    const auto it = labels.find(device);
    return it == labels.end() ? "" : it->second;
  }
  bool removable_device(const std::string& device) override { return removable.contains(device); }
  bool is_directory(const std::string& path) override { return !not_directories.contains(path); }
  std::optional<std::string> env(const std::string& name) override {
    const auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> home_folder() override { return home; }
  std::optional<std::string> move_to_trash(const std::string& path) override {
    trashed.push_back(path);
    return trash_failure;
  }
  std::error_code start_process(const SpawnSpec& spec) override {
    started.push_back(spec);
    if (unstartable.contains(spec.argv.front())) return std::make_error_code(std::errc::no_such_file_or_directory);
    if (!run_processes) return {};
    auto result = spawn_process(spec);
    if (const auto* error = std::get_if<std::error_code>(&result)) return *error;
    return {};
  }
  // A recorded program counts as ended at once unless the test runs processes.
  std::error_code run_process(const SpawnSpec& spec, const std::function<void()>& on_started,
                              const CancelFlag& stop) override {
    started.push_back(spec);
    if (unstartable.contains(spec.argv.front())) return std::make_error_code(std::errc::no_such_file_or_directory);
    if (!run_processes) {
      on_started();
      return {};
    }
    auto result = spawn_process(spec);
    if (const auto* error = std::get_if<std::error_code>(&result)) return *error;
    on_started();
    wait_until_ended(std::get<StartedProcess>(result), stop);
    return {};
  }
  std::optional<std::string> open_with_default_program(const std::string& target) override {
    opened.push_back(target);
    return open_failure;
  }
};

// One mountinfo line for a mount of `source` (type `type`) on `path`.
inline std::string mount_line(const std::string& path, const std::string& type, const std::string& source,
                              const std::string& root = "/") {
  return "36 25 8:1 " + root + " " + path + " rw,relatime shared:1 - " + type + " " + source + " rw\n";
}

}  // namespace qv::testing
