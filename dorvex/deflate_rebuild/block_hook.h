// A caller's hook into the long loops of a stream's analysis: called after each Deflate block is read,
// replayed or predicted, it lets a long analysis be paused or stopped (by throwing, which the analysis passes
// on untouched and which leaves nothing behind). An empty hook is never called.
#pragma once

#include <functional>

namespace deflate_rebuild {

using BlockHook = std::function<void()>;

inline void call_hook(const BlockHook& hook) {
  if (hook) hook();
}

}  // namespace deflate_rebuild
