// Windows a key opened that cannot take keys yet (the editor while it reads its file): the page holds the keys
// typed meanwhile and hands them on once every such window is ready, in the order they were typed.

import { HoldCount } from './hold_count';

const readyListeners = new Set<() => void>();
const gettingReady = new HoldCount(() => {
  for (const listener of [...readyListeners]) listener();
});

export function keysWait(): boolean {
  return gettingReady.held;
}

// Keys wait until the answered function is called (once counts, however often it is called).
export function holdKeys(): () => void {
  return gettingReady.hold();
}

// Answers how to stop listening.
export function onKeysReady(listener: () => void): () => void {
  readyListeners.add(listener);
  return () => readyListeners.delete(listener);
}
