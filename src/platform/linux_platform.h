// The Platform of a Linux machine: /proc/self/mountinfo, /dev/disk/by-label, sysfs, the environment.
#pragma once

#include "platform/platform.h"

namespace qv {

class LinuxPlatform final : public Platform {
 public:
  std::vector<MountEntry> mounts() override;
  std::string volume_label(const std::string& device) override;
  bool removable_device(const std::string& device) override;
  bool is_directory(const std::string& path) override;
  std::optional<std::string> env(const std::string& name) override;
  std::optional<std::string> home_folder() override;
};

}  // namespace qv
