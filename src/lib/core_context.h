// What every command handler is given: the shared state, the operating system, the task runtime, and the calls
// through which files are written and put in place.
#pragma once

#include <memory>

#include "base/file_system.h"
#include "lib/app_state.h"
#include "lib/task_runtime.h"
#include "platform/platform.h"

namespace qv {

struct CoreContext {
  std::shared_ptr<AppState> state;
  Platform& platform;
  TaskRuntime& runtime;
  // The system's own unless a test gives one that fails on purpose.
  dorvex::FileSystem& files = dorvex::system_file_system();
};

}  // namespace qv
