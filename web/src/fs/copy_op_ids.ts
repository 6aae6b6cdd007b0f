// Operation ids of the core's file copies. The core keeps an id's cancel flag until the page lets the
// id go with fs_op_done. An id whose copy ended without a cancel ever being sent has a clear flag, so it
// serves the next copy instead of costing a round trip per file; the ids left idle are let go a moment
// after the last copy ends. An id that a cancel was sent for is let go at once and never used again.

import { shellBridge } from '../shell/bridge';
import { nextOpId } from './core_calls';

const IDLE_RELEASE_MS = 1000;

// Thousands of ids can go at once after a copy of many small files: they share requests, as the copies did.
function letGo(op: number): void {
  shellBridge()?.invoke('fs_op_done', { op }, { batch: true }).catch(() => {});
}

class CopyOpIds {
  private readonly idle: number[] = [];
  private running = 0;
  private releaseTimer: ReturnType<typeof setTimeout> | undefined;

  take(): number {
    clearTimeout(this.releaseTimer);
    this.running++;
    return this.idle.pop() ?? nextOpId();
  }

  give(op: number, cancelSent: boolean): void {
    this.running--;
    if (cancelSent) letGo(op);
    else this.idle.push(op);
    if (this.running === 0 && this.idle.length > 0) this.releaseTimer = setTimeout(() => this.releaseIdle(), IDLE_RELEASE_MS);
  }

  private releaseIdle(): void {
    for (const op of this.idle.splice(0)) letGo(op);
  }
}

export const copyOpIds = new CopyOpIds();
