// Files of one copy in flight at the same time. Each file is a round trip to the core or a read and
// a write, and most of their time is waiting, so a few run at once; the bytes held in the page by
// files in flight stay bounded, and a larger file runs alone. Into a desktop drive many more small files
// run at once, their calls sharing requests (the core copies them, or takes their bytes together), and a
// deep queue costs the core less per file.

const MAX_FILES = 8;
const MAX_FILES_BY_CORE = 2048;
const MAX_BYTES = 32 * 1024 * 1024;

export class CopyPool {
  private readonly running = new Map<string, Promise<void>>();
  private bytes = 0;
  private readonly maxFiles: number;
  // starts waiting for a file to end; cheaper than a race over every file in flight
  private readonly waiting: (() => void)[] = [];

  constructor(intoDesktop: boolean) {
    this.maxFiles = intoDesktop ? MAX_FILES_BY_CORE : MAX_FILES;
  }

  // Resolves when a file of `bytes` may start; undefined when it may start now.
  room(bytes: number): Promise<void> | undefined {
    return this.full(bytes) ? this.untilRoom(bytes) : undefined;
  }

  private full(bytes: number): boolean {
    return this.running.size >= this.maxFiles || (this.running.size > 0 && this.bytes + bytes > MAX_BYTES);
  }

  private async untilRoom(bytes: number): Promise<void> {
    while (this.full(bytes)) await new Promise<void>((resolve) => this.waiting.push(resolve));
  }

  // Counts `work`, started for the target `key` once there was room, until it ends; `work` must not reject.
  start(key: string, bytes: number, work: Promise<void>): void {
    this.bytes += bytes;
    const done = work.then(() => {
      this.running.delete(key);
      this.bytes -= bytes;
      if (this.waiting.length > 0) for (const wake of this.waiting.splice(0)) wake();
    });
    this.running.set(key, done);
  }

  // Resolves once nothing is being written to `key`.
  settled(key: string): Promise<void> | undefined {
    return this.running.get(key);
  }

  async drain(): Promise<void> {
    while (this.running.size > 0) await Promise.all(this.running.values());
  }
}
