#include "shell/core_host.h"

#include <malloc.h>

#include "fsops/cut_off_writes.h"

namespace qv {

CoreHost::CoreHost(std::span<const CommandRow> table, LocalFileSource* local_files)
    : runtime_(std::make_unique<TaskRuntime>()), local_files_(local_files ? local_files : &system_files_) {
  bridge_ = std::make_unique<Bridge>(InvokeKey::generate(), CoreContext{state_, platform_, *runtime_},
                                     [this] { wake(); }, table);
  // Off the main thread: a file on a mount that does not answer must not hold the window.
  auto restored = std::make_shared<std::promise<void>>();
  state_->restored_at_start = restored->get_future().share();
  runtime_->spawn_blocking([restored] {
    restore_cut_off_writes(dorvex::system_file_system());
    restored->set_value();
  });
}

CoreHost::~CoreHost() {
  if (drain_scheduled_) g_idle_remove_by_data(this);
}

void CoreHost::wake() {
  if (!drain_scheduled_.exchange(true)) g_idle_add(&CoreHost::drain, this);
}

gboolean CoreHost::drain(gpointer self) {
  auto* host = static_cast<CoreHost*>(self);
  host->drain_scheduled_ = false;
  bool large_sent = false;
  for (Outgoing& item : host->bridge_->take_outgoing()) {
    large_sent = large_sent || (item.reply && item.reply->is_large());
    if (host->deliver_) host->deliver_(std::move(item));
  }
  // The transport has the reply's text now and its pieces are gone, freed into the arenas of the pool threads
  // that made them, where the allocator keeps them for later.
  if (large_sent) ::malloc_trim(0);
  return G_SOURCE_REMOVE;
}

void CoreHost::run_blocking(BlockingWork work) {
  runtime_->spawn_blocking([work = std::move(work)] {
    auto then = std::make_unique<std::function<void()>>(work());
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer raw) {
          (*static_cast<std::function<void()>*>(raw))();
          return G_SOURCE_REMOVE;
        },
        then.release(), [](gpointer raw) { delete static_cast<std::function<void()>*>(raw); });
  });
}

}  // namespace qv
