// Keys pressed while the page starts, before its panels show their rows: held, and handled once the page has
// started, in the order they came, each after the command of the one before has ended or has given the
// keyboard to a window of its own (a dialog, the viewer, a job), as if they had been typed at that pace.
// Keys that come while held ones are handled wait behind them.

type Handle = (event: KeyboardEvent) => Promise<void> | undefined;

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
      else setTimeout(look, 20);
    };
    look();
  });
}

export class HeldKeys {
  private held: KeyboardEvent[] | null = [];

  // Whether the key is held for later; its browser action never happens.
  hold(event: KeyboardEvent): boolean {
    if (this.held === null) return false;
    event.preventDefault();
    event.stopPropagation();
    this.held.push(event);
    return true;
  }

  async release(handle: Handle, keysTaken: () => boolean): Promise<void> {
    const held = this.held ?? [];
    for (let event = held.shift(); event !== undefined; event = held.shift()) {
      const running = handle(event);
      if (running) await settled(running, keysTaken);
    }
    this.held = null;
  }
}
