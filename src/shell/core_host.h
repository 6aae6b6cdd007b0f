// The core as a page transport sees it: the shared state, the Linux platform, the task runtime and the
// bridge, with replies and channel messages drained on the GLib main loop in the order they were sent.
// Lives until the process ends; all calls on the main thread.
#pragma once

#include <glib.h>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/linux_platform.h"
#include "shell/bridge.h"

namespace qv {

class CoreHost {
 public:
  using Deliver = std::function<void(Outgoing item)>;

  explicit CoreHost(std::span<const CommandRow> table = command_table());
  ~CoreHost();
  CoreHost(const CoreHost&) = delete;
  CoreHost& operator=(const CoreHost&) = delete;

  // Where drained items go; set by the transport before the first call arrives.
  void set_deliver(Deliver deliver) { deliver_ = std::move(deliver); }
  Bridge& bridge() { return *bridge_; }

 private:
  static gboolean drain(gpointer self);
  void wake();

  LinuxPlatform platform_;
  std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
  std::unique_ptr<TaskRuntime> runtime_;
  std::unique_ptr<Bridge> bridge_;
  Deliver deliver_;
  std::atomic<bool> drain_scheduled_{false};
};

}  // namespace qv
