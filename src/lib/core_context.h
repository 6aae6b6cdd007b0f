// What every command handler is given: the shared state, the operating system, the task runtime.
#pragma once

#include <memory>

#include "lib/app_state.h"
#include "lib/task_runtime.h"
#include "platform/platform.h"

namespace qv {

struct CoreContext {
  std::shared_ptr<AppState> state;
  Platform& platform;
  TaskRuntime& runtime;
};

}  // namespace qv
