// Windows a key opened that cannot take keys yet (the editor while it reads its file): the page holds the keys
// typed meanwhile and hands them on once every such window is ready, in the order they were typed.

let waiting = 0;
const readyListeners = new Set<() => void>();

export function keysWait(): boolean {
  return waiting > 0;
}

// Keys wait until the answered function is called (once counts, however often it is called).
export function holdKeys(): () => void {
  waiting++;
  let held = true;
  return () => {
    if (!held) return;
    held = false;
    waiting--;
    if (waiting === 0) for (const listener of [...readyListeners]) listener();
  };
}

// Answers how to stop listening.
export function onKeysReady(listener: () => void): () => void {
  readyListeners.add(listener);
  return () => readyListeners.delete(listener);
}
