// The core's one piece of shared, mutable state, handed to every command that needs it.
#pragma once

#include "drives/drive_table.h"
#include "fsops/part_writes.h"
#include "lib/op_registry.h"

namespace qv {

struct AppState {
  DriveTable drive_table;
  OpRegistry op_registry;
  PartWrites part_writes;  // the page's writes between their pieces
};

}  // namespace qv
