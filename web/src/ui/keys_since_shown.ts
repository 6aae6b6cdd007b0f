// Which key presses a window that asks something may take: only those that began once it was shown, that is from
// the frame that paints it on. A key typed ahead for what the user expected next reaches the window late when the
// page was busy, or before the window was ever on screen, and must not pick an answer the user never saw; nor may
// the repeats of a key held down from before. Event times and `performance.now()` run on the same clock.

import { pressedAt } from './typed_ahead';

export class KeysSinceShown {
  // when the frame that paints the window ran; until then it is not on screen, so any key came before it
  private paintedAt: number | null = null;
  // keys whose press this window took, until they are let go
  private readonly down = new Set<string>();

  constructor() {
    // a frame runs its animation callbacks right before it paints
    requestAnimationFrame(() => (this.paintedAt = performance.now()));
  }

  // For a keydown: whether it began after the window was shown (a repeat: whether its first press did).
  takesDown(event: KeyboardEvent): boolean {
    const key = event.code || event.key;
    if (event.repeat) return this.down.has(key);
    if (pressedAt(event) < (this.paintedAt ?? performance.now())) return false;
    this.down.add(key);
    return true;
  }

  // For a keyup: whether the window took its press (a focused button clicks on the space bar's release).
  takesUp(event: KeyboardEvent): boolean {
    return this.down.delete(event.code || event.key);
  }
}
