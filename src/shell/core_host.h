// The core as a page transport sees it: the shared state, the Linux platform, the task runtime and the
// bridge, with replies and channel messages drained on the GLib main loop in the order they were sent; and the
// blocking pool for the transports' own disk work, with the local files they serve. Lives until the process
// ends; all calls on the main thread.
#pragma once

#include <glib.h>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/linux_platform.h"
#include "shell/bridge.h"
#include "shell/local_file.h"

namespace qv {

class CoreHost {
 public:
  using Deliver = std::function<void(Outgoing item)>;
  // Work for the blocking pool; what it returns then runs on the main loop.
  using BlockingWork = std::function<std::function<void()>()>;

  // `local_files` is the system's own unless a test host gives one; it must outlive the host.
  explicit CoreHost(std::span<const CommandRow> table = command_table(), LocalFileSource* local_files = nullptr);
  ~CoreHost();
  CoreHost(const CoreHost&) = delete;
  CoreHost& operator=(const CoreHost&) = delete;

  // Where drained items go; set by the transport before the first call arrives.
  void set_deliver(Deliver deliver) { deliver_ = std::move(deliver); }
  Bridge& bridge() { return *bridge_; }
  LocalFileSource& local_files() { return *local_files_; }
  // Never holds the main thread: a hung mount holds a pool thread instead.
  void run_blocking(BlockingWork work);
  // The page was left or loaded again: what it held open is closed, so the keys of its archives are wiped, and
  // the files it was writing piece by piece are dropped.
  void page_left() {
    state_->archive_keys->forget_all();
    state_->part_writes.abandon_all();
  }

 private:
  static gboolean drain(gpointer self);
  void wake();

  LinuxPlatform platform_;
  std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
  std::unique_ptr<TaskRuntime> runtime_;
  std::unique_ptr<Bridge> bridge_;
  LocalFileSource system_files_;
  LocalFileSource* local_files_;
  Deliver deliver_;
  std::atomic<bool> drain_scheduled_{false};
};

}  // namespace qv
