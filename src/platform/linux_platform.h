// The Platform of a Linux machine: /proc/self/mountinfo (read, and polled for changes), statx, /dev/disk/by-label,
// sysfs (removable flags and disk sequence numbers), the environment, GIO's trash, posix_spawn, and xdg-open then
// gio open as the default program.
#pragma once

#include <mutex>

#include "base/unique_fd.h"
#include "platform/platform.h"

namespace qv {

class LinuxPlatform : public Platform {
 public:
  std::vector<MountEntry> mounts() override;
  std::uint64_t mount_table_version() override;
  std::unique_ptr<MountTableWatch> watch_mount_table() override;
  std::optional<std::uint64_t> unique_mount_id(int fd) override;
  std::string volume_label(const std::string& device) override;
  bool removable_device(const std::string& device) override;
  std::string disk_sequence(const std::string& device) override;
  bool is_directory(const std::string& path) override;
  std::optional<std::string> env(const std::string& name) override;
  std::optional<std::string> home_folder() override;
  std::optional<Failure> move_to_trash(const std::string& path) override;
  std::error_code start_process(const SpawnSpec& spec) override;
  ProgramRun run_process(const SpawnSpec& spec, const std::function<void()>& started, const CancelFlag& stop) override;
  std::optional<ProgramFailure> open_with_default_program(const std::string& target) override;

 private:
  // A poll that sees a change also clears it: the count grows under the same lock, so no caller sees the old
  // count after another has seen the change.
  std::mutex mount_watch_mutex_;
  dorvex::UniqueFd mount_watch_;  // /proc/self/mountinfo, which reports each change of the table to poll()
  bool mount_watch_opened_ = false;
  std::uint64_t mount_changes_ = 0;
};

}  // namespace qv
