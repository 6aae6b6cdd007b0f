// Keys typed while the page cannot take them: while it starts, and while a window a key opened gets ready (the
// editor reads its file). They are held without their browser action, then each goes, in the order typed, to
// whatever has the keyboard when its turn comes: the page's own handler, or a window (a dialog, the editor, the
// viewer, a job) as a copy of the press, which that window judges as pressed when the user pressed it. A key the
// page takes waits until the command of the one before has ended or has given the keyboard to a window of its
// own, as if typed at that pace. Keys that come while held ones wait go behind them; a question that opens
// meanwhile has the keyboard at once.

import { keysWait, onKeysReady } from '../ui/keys_wait';
import { modalOpen } from '../ui/modal';
import { yieldToEventLoop } from '../ui/timers';
import { handOn } from '../ui/typed_ahead';

export interface KeyReceivers {
  // the page's own handler, answering the command the key started
  page(event: KeyboardEvent): Promise<void> | undefined;
  // false while a window holds the keyboard
  pageHasKeyboard(): boolean;
  // true once a command has given the keyboard to a window or a job of its own
  keysTaken(): boolean;
}

const LOOK_EVERY_MS = 20;

// Settles once `running` does, or once `keysTaken` holds: keys typed next then belong to that window.
function settled(running: Promise<void>, keysTaken: () => boolean): Promise<void> {
  return new Promise((resolve) => {
    let done = false;
    const finish = () => {
      done = true;
      resolve();
    };
    void running.finally(finish);
    const look = () => {
      if (done) return;
      if (keysTaken()) finish();
      else setTimeout(look, LOOK_EVERY_MS);
    };
    look();
  });
}

export class HeldKeys {
  private readonly queue: KeyboardEvent[] = [];
  private handing = false;
  private readonly stopHearing: () => void;

  constructor(private readonly to: KeyReceivers) {
    this.stopHearing = onKeysReady(() => this.handOnSoon());
  }

  // Hands on nothing more: the keys held so far are dropped.
  stop(): void {
    this.stopHearing();
    this.queue.length = 0;
  }

  // A question opened meanwhile takes keys though a window is still getting ready.
  private waiting(): boolean {
    return keysWait() && !modalOpen();
  }

  // Whether the key is held for later; its browser action never happens.
  hold(event: KeyboardEvent): boolean {
    if (!this.waiting() && !this.handing && this.queue.length === 0) return false;
    event.preventDefault();
    event.stopPropagation();
    this.queue.push(event);
    this.handOnSoon();
    return true;
  }

  // Not at once: a window that gets ready and one that follows it at once (a question, then the editor) are one wait.
  private handOnSoon(): void {
    setTimeout(() => void this.handOnHeld());
  }

  private async handOnHeld(): Promise<void> {
    if (this.handing) return;
    this.handing = true;
    try {
      while (this.queue.length > 0 && !this.waiting()) await this.deliver(this.queue.shift()!);
    } finally {
      this.handing = false;
    }
  }

  private async deliver(event: KeyboardEvent): Promise<void> {
    if (!this.to.pageHasKeyboard()) {
      handOn(event);
      // what the key started (a dialog that closes, a window that opens) happens before the next one
      await yieldToEventLoop();
      return;
    }
    const running = this.to.page(event);
    if (running) await settled(running, () => this.to.keysTaken() || this.waiting());
  }
}
