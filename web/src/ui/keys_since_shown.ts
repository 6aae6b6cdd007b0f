// Which key presses a window that asks something may take: only those that began once it was shown. A
// key typed ahead for what the user expected next reaches the window late when the page was busy, and
// must not pick an answer the user never saw; nor may the repeats of a key held down from before.
// Event times and `performance.now()` run on the same clock.

export class KeysSinceShown {
  private readonly shownAt = performance.now();
  // keys whose press this window took, until they are let go
  private readonly down = new Set<string>();

  // For a keydown: whether it began after the window was shown (a repeat: whether its first press did).
  takesDown(event: KeyboardEvent): boolean {
    const key = event.code || event.key;
    if (event.repeat) return this.down.has(key);
    if (event.timeStamp < this.shownAt) return false;
    this.down.add(key);
    return true;
  }

  // For a keyup: whether the window took its press (a focused button clicks on the space bar's release).
  takesUp(event: KeyboardEvent): boolean {
    return this.down.delete(event.code || event.key);
  }
}
