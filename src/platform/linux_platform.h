// The Platform of a Linux machine: /proc/self/mountinfo, /dev/disk/by-label, sysfs, the environment, GIO's
// trash, posix_spawn, and xdg-open then gio open as the default program.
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
  std::optional<std::string> move_to_trash(const std::string& path) override;
  std::error_code start_process(const SpawnSpec& spec) override;
  std::error_code run_process(const SpawnSpec& spec, const std::function<void()>& started,
                              const CancelFlag& stop) override;
  std::optional<std::string> open_with_default_program(const std::string& target) override;
};

}  // namespace qv
