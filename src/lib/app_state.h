// The core's one piece of shared, mutable state, handed to every command that needs it.
#pragma once

#include <future>
#include <memory>

#include "dorvex/shared_keys.h"
#include "drives/drive_table.h"
#include "fsops/part_writes.h"
#include "lib/mount_changes.h"
#include "lib/op_registry.h"
#include "lib/silent_calls.h"

namespace qv {

struct AppState {
  DriveTable drive_table;
  OpRegistry op_registry;
  PartWrites part_writes;  // the page's writes between their pieces
  // Ready once the writes in place that ended processes left are undone (fsops/in_place_journal.h); never set
  // where nothing undoes them at start.
  std::shared_future<void> restored_at_start;
  // The keys of encrypted archives: derived once per archive and password, kept while the page holds the archive
  // open.
  std::shared_ptr<dorvex::SharedKeys> archive_keys = dorvex::SharedKeys::make();
  // Calls whose file system does not answer.
  SilentCalls silent_calls;
  // Calls that wait for the mounts to change.
  MountChanges mount_changes;
};

}  // namespace qv
