// A Platform whose mounts, labels and environment are set by the test.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/mountinfo.h"
#include "platform/platform.h"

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
};

// One mountinfo line for a mount of `source` (type `type`) on `path`.
inline std::string mount_line(const std::string& path, const std::string& type, const std::string& source,
                              const std::string& root = "/") {
  return "36 25 8:1 " + root + " " + path + " rw,relatime shared:1 - " + type + " " + source + " rw\n";
}

}  // namespace qv::testing
