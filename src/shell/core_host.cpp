#include "shell/core_host.h"

namespace qv {

CoreHost::CoreHost(std::span<const CommandRow> table) : runtime_(std::make_unique<TaskRuntime>()) {
  bridge_ = std::make_unique<Bridge>(InvokeKey::generate(), CoreContext{state_, platform_, *runtime_},
                                     [this] { wake(); }, table);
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
  for (Outgoing& item : host->bridge_->take_outgoing()) {
    if (host->deliver_) host->deliver_(std::move(item));
  }
  return G_SOURCE_REMOVE;
}

}  // namespace qv
