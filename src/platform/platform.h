// What the core needs from the operating system beyond plain file calls: mounts, volume facts, the user's
// environment, the trash and starting programs. Implemented by LinuxPlatform; tests give the core a FakePlatform.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "common/cancel_flag.h"
#include "common/failure.h"

namespace qv {

// One line of the mount table.
struct MountEntry {
  std::string mount_path;  // where it is mounted, escapes decoded
  std::string root;        // the folder of the file system that is mounted there ("/" for a whole one)
  std::string fs_type;     // with its subtype, as in "fuse.sshfs"
  std::string source;      // "/dev/sda1", "server:/export", ...
  std::string device;      // the mounted file system's device number, "major:minor"
  std::uint64_t id = 0;    // the mount's number in the table, as statx names a file's mount
};

// A program to start: an argument list only, never a shell string.
struct SpawnSpec {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH
  std::string working_folder;     // empty: the core's own
};

// Why a program did not do its work: it could not be started, or it ended with a failure.
struct ProgramFailure {
  std::string program;  // argv[0]
  int start_error = 0;  // the errno of a start that failed; 0 when it started
  int exit_status = 0;  // the status it ended with, when no signal ended it
  int signal = 0;       // the signal that ended it; 0 when it exited
};

// How a program that was waited for went: the errno of a start that failed, or the wait status it ended with
// (nullopt when the wait was stopped first).
struct ProgramRun {
  std::error_code start_error;
  std::optional<int> wait_status;
};

// Tells of changes of the mount table as they happen, with no look at rest. Thread-safe.
class MountTableWatch {
 public:
  virtual ~MountTableWatch() = default;
  // Waits until the mount table changed since the watch was made or since the previous wait returned: true; or
  // until stop() is called: false, now and at every later wait.
  virtual bool wait() = 0;
  virtual void stop() = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;
  // The mount table in the system's order; a later entry on the same path hides an earlier one. Reading it
  // touches no mount.
  virtual std::vector<MountEntry> mounts() = 0;
  // A number that changes whenever the mount table changes; as cheap as a system call, touches no mount.
  // Thread-safe.
  virtual std::uint64_t mount_table_version() = 0;
  // A watch of the mount table's changes; null where the system cannot tell them.
  virtual std::unique_ptr<MountTableWatch> watch_mount_table() = 0;
  // The number of the mount the open file `fd` lies on that the system never gives to another mount; nullopt
  // where the system has none (kernels before 6.8).
  virtual std::optional<std::uint64_t> unique_mount_id(int fd) = 0;
  // The label of a block device ("" when it has none). Never called for network or optical mounts.
  virtual std::string volume_label(const std::string& device) = 0;
  // Whether the block device (or the disk a partition lies on) says it is removable.
  virtual bool removable_device(const std::string& device) = 0;
  // The sequence number of the disk a block device lies on, which the system renews whenever another medium
  // takes the disk's place (a card swapped in its reader, another stick on the same device); "" when the device
  // has none. Reads the system's device tables only, never the mount.
  virtual std::string disk_sequence(const std::string& device) = 0;
  // Whether a local path is a folder; never called for network mounts. May block as long as the file system
  // at the path does not answer: callers ask it on a thread of their own. Thread-safe.
  virtual bool is_directory(const std::string& path) = 0;
  // An environment variable; nullopt when it is not set.
  virtual std::optional<std::string> env(const std::string& name) = 0;
  // The user's home folder: $HOME, else the passwd entry; nullopt when neither is known.
  virtual std::optional<std::string> home_folder() = 0;
  // Moves a file or folder (a link itself, never its target) to the user's trash. nullopt when it is there;
  // else why not, as the failure the page is told (trashUnsupported where the file system has no trash). Never
  // deletes instead.
  virtual std::optional<Failure> move_to_trash(const std::string& path) = 0;
  // Starts a program and returns at once; a detached waiter reaps it. The error when it cannot be started.
  virtual std::error_code start_process(const SpawnSpec& spec) = 0;
  // Starts a program as start_process does, runs `started` once it runs, and returns when it has ended or `stop` is
  // set (the program then runs on).
  virtual ProgramRun run_process(const SpawnSpec& spec, const std::function<void()>& started,
                                 const CancelFlag& stop) = 0;
  // Opens a file, folder or web link with the user's default program. nullopt when the opener started and did
  // not fail while it looked for a program; else what went wrong with the last opener tried.
  virtual std::optional<ProgramFailure> open_with_default_program(const std::string& target) = 0;
};

}  // namespace qv
