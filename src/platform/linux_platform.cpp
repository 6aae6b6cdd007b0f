/*
 * Implements LinuxPlatform by reading kernel and udev files, and hands the trash, process starts
 * and default-program opening to gio_trash and process_launch. The mount table comes from
 * /proc/self/mountinfo, parsed by parse_mountinfo. Its changes are seen either by
 * mount_table_version, which polls one lazily opened descriptor under a mutex, or by a
 * ProcMountTableWatch, which blocks in poll on a descriptor of its own next to an eventfd that
 * stop() writes to. Volume facts resolve a device to its canonical /dev node, then look it up
 * under /dev/disk/by-label or in the sysfs folder of its whole disk.
 */
#include "platform/linux_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/gio_trash.h"
#include "platform/mountinfo.h"
#include "platform/process_launch.h"

namespace qv {
namespace fs = std::filesystem;
namespace {

// Reads the whole file; a file that cannot be opened gives "", which callers treat as absent (no
// mounts, not removable, no sequence).
std::string read_small_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// udev writes unusual characters of a label as \xNN.
std::string decode_udev_name(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Example: "My\x20Disk" becomes "My Disk", as the backslash, x and two hex digits are replaced
    // by the byte 0x20; a backslash without that pattern, or too near the end, is copied as it is.
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
      out.push_back(static_cast<char>(std::stoi(std::string(name.substr(i + 2, 2)), nullptr, 16)));
      i += 3;
    } else {
      out.push_back(name[i]);
    }
  }
  return out;
}

fs::path canonical_or_empty(const fs::path& path) {
  std::error_code ec;
  fs::path real = fs::canonical(path, ec);
  // Any error (missing path, dangling link, no permission) gives an empty path, which callers
  // treat as not found.
  return ec ? fs::path() : real;
}

// The sysfs folder of the disk a block device is or lies on; empty for anything else.
fs::path disk_of(const std::string& device) {
  const fs::path real = canonical_or_empty(device);
  // Only nodes directly in /dev count; /dev/sdb1 then resolves through /sys/class/block/sdb1 into
  // the device tree.
  if (real.empty() || real.parent_path() != "/dev") return {};
  fs::path sys = canonical_or_empty(fs::path("/sys/class/block") / real.filename());
  if (sys.empty()) return {};
  std::error_code ec;
  // A partition's sysfs folder holds a partition file and lies inside its disk's folder, so for
  // sdb1 the folder of sdb is returned.
  if (fs::exists(sys / "partition", ec)) sys = sys.parent_path();
  return sys;
}

}  // namespace

std::vector<MountEntry> LinuxPlatform::mounts() { return parse_mountinfo(read_small_file("/proc/self/mountinfo")); }

std::uint64_t LinuxPlatform::mount_table_version() {
  const std::lock_guard lock(mount_watch_mutex_);
  if (!mount_watch_opened_) {
    // Opened on the first call only: mount_watch_opened_ is set whether or not the open worked, so
    // a failed open is not retried and every later call takes the counting path below.
    mount_watch_.reset(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    mount_watch_opened_ = true;
  }
  // Without the watch every call counts as a change: callers then read the table each time.
  if (!mount_watch_) return ++mount_changes_;
  pollfd watch{mount_watch_.get(), POLLPRI, 0};
  // A zero timeout makes this a check, not a wait; the count grows by one per call that sees a
  // change, however many changes came before it.
  if (::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLPRI | POLLERR)) != 0) ++mount_changes_;
  return mount_changes_;
}

namespace {

// The kernel wakes a poll() on /proc/self/mountinfo with POLLPRI and POLLERR at each change of the mount table,
// for each open file on its own; an eventfd ends the wait.
class ProcMountTableWatch final : public MountTableWatch {
 public:
  ProcMountTableWatch(dorvex::UniqueFd table, dorvex::UniqueFd stop)
      : table_(std::move(table)), stop_(std::move(stop)) {}

  // Loops only to restart a poll interrupted by a signal; any other poll error ends the watch as a
  // stop does.
  bool wait() override {
    for (;;) {
      std::array<pollfd, 2> fds{pollfd{table_.get(), POLLPRI, 0}, pollfd{stop_.get(), POLLIN, 0}};
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      // The stop is checked before the change, so it wins when both arrive together; the eventfd
      // is never read, so it stays readable and every later wait returns false at once.
      if ((fds[1].revents & POLLIN) != 0) return false;
      if ((fds[0].revents & (POLLPRI | POLLERR)) != 0) return true;
    }
  }

  void stop() override {
    const std::uint64_t one = 1;
    // Adds 1 to the eventfd's 8-byte counter, which makes it readable for the poll in wait().
    [[maybe_unused]] const ssize_t written = ::write(stop_.get(), &one, sizeof one);
  }

 private:
  dorvex::UniqueFd table_;
  dorvex::UniqueFd stop_;
};

// Older system headers do not name it; older kernels leave it out of the answer's mask.
#ifndef STATX_MNT_ID_UNIQUE
constexpr unsigned kMountIdUnique = 0x4000U;
#else
constexpr unsigned kMountIdUnique = STATX_MNT_ID_UNIQUE;
#endif

}  // namespace

std::unique_ptr<MountTableWatch> LinuxPlatform::watch_mount_table() {
  // Each watch opens its own descriptor, since the kernel reports a change to each open file
  // separately; this keeps it apart from mount_table_version's descriptor.
  dorvex::UniqueFd table(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
  dorvex::UniqueFd stop(::eventfd(0, EFD_CLOEXEC));
  // Either failure returns null; the UniqueFd objects close whichever descriptor did open.
  if (!table || !stop) return nullptr;
  return std::make_unique<ProcMountTableWatch>(std::move(table), std::move(stop));
}

std::optional<std::uint64_t> LinuxPlatform::unique_mount_id(int fd) {
  // asked apart: the one field answers the unique number in place of the table's when both are asked
  struct statx unique {};
  // An empty path with AT_EMPTY_PATH asks about fd itself; a kernel that cannot give the unique id
  // leaves its bit out of stx_mask, which is read as no unique number.
  if (::statx(fd, "", AT_EMPTY_PATH, kMountIdUnique, &unique) != 0 || (unique.stx_mask & kMountIdUnique) == 0) {
    return std::nullopt;
  }
  return unique.stx_mnt_id;
}

std::string LinuxPlatform::volume_label(const std::string& device) {
  const fs::path target = canonical_or_empty(device);
  std::error_code ec;
  if (target.empty()) return "";
  // Canonical paths are compared, so the label is found whichever link or node named the device; a
  // missing by-label folder sets ec, the loop sees no entries and "" is returned.
  for (const auto& link : fs::directory_iterator("/dev/disk/by-label", ec)) {
    if (canonical_or_empty(link.path()) == target) return decode_udev_name(link.path().filename().string());
  }
  return "";
}

bool LinuxPlatform::removable_device(const std::string& device) {
  const fs::path disk = disk_of(device);
  // sysfs holds "1" and a newline for a removable disk; an unreadable file gives "" and so false.
  return !disk.empty() && read_small_file(disk / "removable").starts_with("1");
}

std::string LinuxPlatform::disk_sequence(const std::string& device) {
  const fs::path disk = disk_of(device);
  if (disk.empty()) return "";
  std::string sequence = read_small_file(disk / "diskseq");
  while (!sequence.empty() && std::isspace(static_cast<unsigned char>(sequence.back()))) sequence.pop_back();
  return sequence;
}

bool LinuxPlatform::is_directory(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to a folder counts as a folder.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> LinuxPlatform::env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> LinuxPlatform::home_folder() {
  // An empty HOME counts as unset and falls back to the passwd entry.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return std::string(home);
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it knows no limit; 16384 bytes is then the buffer size.
  std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

std::optional<Failure> LinuxPlatform::move_to_trash(const std::string& path) { return gio_move_to_trash(path); }

std::error_code LinuxPlatform::start_process(const SpawnSpec& spec) {
  auto started = spawn_process(spec);
  // The StartedProcess is dropped at once; its waiter thread still reaps the process.
  if (const auto* error = std::get_if<std::error_code>(&started)) return *error;
  return {};
}

ProgramRun LinuxPlatform::run_process(const SpawnSpec& spec, const std::function<void()>& started,
                                      const CancelFlag& stop) {
  auto process = spawn_process(spec);
  if (const auto* error = std::get_if<std::error_code>(&process)) return {*error, std::nullopt};
  // started runs only after a successful spawn, and before the wait begins.
  started();
  return {{}, wait_until_ended(std::get<StartedProcess>(process), stop)};
}

std::optional<ProgramFailure> LinuxPlatform::open_with_default_program(const std::string& target) {
  // gio open is tried only when xdg-open cannot be started, since launch_first stops at the first
  // opener that starts.
  const std::vector<std::vector<std::string>> openers = {{"xdg-open", target}, {"gio", "open", target}};
  return launch_first(openers);
}

}  // namespace qv
