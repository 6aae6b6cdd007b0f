// A Platform whose mounts, labels and environment are set by the test; trash and program starts are recorded
// (and processes really started when the test asks for it).
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
  std::map<std::string, std::string> disk_sequences;  // device -> the sequence number of its disk
  std::set<std::string> not_directories;         // mount paths that are files
  std::map<std::string, std::string> environment;
  std::optional<std::string> home;
  int mount_reads = 0;
  int remounts = 0;  // changes of the mount table that left its text as it was
  std::vector<std::string> trashed;                 // paths handed to move_to_trash
  std::optional<Failure> trash_failure;             // what move_to_trash answers, when set
  // When set, what move_to_trash does (after recording the path) in place of answering trash_failure.
  std::function<std::optional<Failure>(const std::string&)> trash_with;
  std::vector<SpawnSpec> started;                   // specs handed to start_process
  std::set<std::string> unstartable;                // programs (argv[0]) that cannot be started
  bool run_processes = false;                       // start the recorded specs for real
  std::vector<std::string> opened;                  // targets handed to open_with_default_program
  std::optional<ProgramFailure> open_failure;
  std::optional<std::uint64_t> unique_mount_id_answer;  // what unique_mount_id answers for any file
  bool mount_table_unwatchable = false;                 // watch_mount_table answers null

  FakePlatform() = default;
  FakePlatform(FakePlatform&&) = default;
  FakePlatform& operator=(FakePlatform&&) = default;
  ~FakePlatform() override {
    if (!probes_) return;
    answer_hung();
    std::unique_lock lock(probes_->mutex);
    probes_->left.wait(lock, [this] { return probes_->inside == 0; });
  }

  // When set, called at every read of the mount table, on the thread that reads it.
  std::function<void()> when_mounts_read;

  std::vector<MountEntry> mounts() override {
    ++mount_reads;
    if (when_mounts_read) when_mounts_read();
    return parse_mountinfo(mountinfo_text);
  }
  // The system tells every change, also one after which the table reads as before (a card swapped in its reader).
  std::uint64_t mount_table_version() override { return std::hash<std::string>{}(mountinfo_text) + remounts; }
  // The mount table becomes `text`, and the watches hear of it.
  void change_mounts(const std::string& text) {
    const std::lock_guard lock(mount_changes_->mutex);
    mountinfo_text = text;
    ++mount_changes_->count;
    mount_changes_->changed.notify_all();
  }
  std::unique_ptr<MountTableWatch> watch_mount_table() override {
    if (mount_table_unwatchable) return nullptr;
    return std::make_unique<FakeMountTableWatch>(mount_changes_);
  }
  std::optional<std::uint64_t> unique_mount_id(int) override { return unique_mount_id_answer; }
  std::string volume_label(const std::string& device) override {
    const auto it = labels.find(device);
    return it == labels.end() ? "" : it->second;
  }
  bool removable_device(const std::string& device) override { return removable.contains(device); }
  std::string disk_sequence(const std::string& device) override {
    const auto it = disk_sequences.find(device);
    return it == disk_sequences.end() ? "" : it->second;
  }
  // A mount path in `hung` does not answer until answer_hung(), as a dead file server's.
  bool is_directory(const std::string& path) override {
    Probes& probes = *probes_;
    std::unique_lock lock(probes.mutex);
    ++probes.inside;
    ++probes.asked[path];
    probes.answered.wait(lock, [&] { return !probes.hung.contains(path); });
    const bool folder = !not_directories.contains(path);
    if (--probes.inside == 0) probes.left.notify_all();
    return folder;
  }
  void hang(const std::string& path) {
    const std::lock_guard lock(probes_->mutex);
    probes_->hung.insert(path);
  }
  void answer_hung() {
    const std::lock_guard lock(probes_->mutex);
    probes_->hung.clear();
    probes_->answered.notify_all();
  }
  int probes_asked(const std::string& path) {
    const std::lock_guard lock(probes_->mutex);
    return probes_->asked[path];
  }
  std::optional<std::string> env(const std::string& name) override {
    const auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> home_folder() override { return home; }
  std::optional<Failure> move_to_trash(const std::string& path) override {
    trashed.push_back(path);
    if (trash_with) return trash_with(path);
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
  ProgramRun run_process(const SpawnSpec& spec, const std::function<void()>& on_started,
                         const CancelFlag& stop) override {
    started.push_back(spec);
    if (unstartable.contains(spec.argv.front())) {
      return {std::make_error_code(std::errc::no_such_file_or_directory), std::nullopt};
    }
    if (!run_processes) {
      on_started();
      return {{}, 0};
    }
    auto result = spawn_process(spec);
    if (const auto* error = std::get_if<std::error_code>(&result)) return {*error, std::nullopt};
    on_started();
    return {{}, wait_until_ended(std::get<StartedProcess>(result), stop)};
  }
  std::optional<ProgramFailure> open_with_default_program(const std::string& target) override {
    opened.push_back(target);
    return open_failure;
  }

 private:
  struct MountChanges {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t count = 0;
  };
  class FakeMountTableWatch : public MountTableWatch {
   public:
    explicit FakeMountTableWatch(std::shared_ptr<MountChanges> changes) : changes_(std::move(changes)) {
      const std::lock_guard lock(changes_->mutex);
      seen_ = changes_->count;
    }
    bool wait() override {
      std::unique_lock lock(changes_->mutex);
      changes_->changed.wait(lock, [this] { return stopped_ || changes_->count != seen_; });
      seen_ = changes_->count;
      return !stopped_;
    }
    void stop() override {
      const std::lock_guard lock(changes_->mutex);
      stopped_ = true;
      changes_->changed.notify_all();
    }

   private:
    std::shared_ptr<MountChanges> changes_;
    std::uint64_t seen_ = 0;
    bool stopped_ = false;  // guarded by the changes' mutex
  };
  std::shared_ptr<MountChanges> mount_changes_ = std::make_shared<MountChanges>();

  // Probes run on threads of their own: the platform waits for them before it goes.
  struct Probes {
    std::mutex mutex;
    std::condition_variable answered;
    std::condition_variable left;
    std::set<std::string> hung;
    std::map<std::string, int> asked;
    int inside = 0;
  };
  std::unique_ptr<Probes> probes_ = std::make_unique<Probes>();
};

// One mountinfo line for a mount of `source` (type `type`, device `device`) on `path`.
inline std::string mount_line(const std::string& path, const std::string& type, const std::string& source,
                              const std::string& root = "/", const std::string& device = "8:1") {
  return "36 25 " + device + " " + root + " " + path + " rw,relatime shared:1 - " + type + " " + source + " rw\n";
}

}  // namespace qv::testing
