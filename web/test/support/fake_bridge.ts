// A bridge for unit tests: each command is answered by a handler; channels among the arguments stay
// objects, so a handler can send on them with `onmessage`.

import type { ListingColumns } from '../../src/fs/listing_columns';
import type { FsEntry } from '../../src/fs/vfs';
import type { Bridge, DragDropEvent, FileUse } from '../../src/shell/bridge';
import { coreFailure } from '../../src/shell/core_failure';

// A folder's entries in the columns fs_list answers.
export function listingReply(entries: readonly FsEntry[]): ListingColumns {
  const indicesWhere = (test: (entry: FsEntry) => boolean) => entries.flatMap((entry, i) => (test(entry) ? [i] : []));
  return {
    names: entries.map((e) => e.name),
    dirs: indicesWhere((e) => e.isDir),
    sizes: entries.map((e) => e.size),
    mtimes: entries.map((e) => e.mtime),
    hidden: indicesWhere((e) => e.hidden === true),
    links: indicesWhere((e) => e.link === true),
    // an entry the test gives no mode reads back without one
    modes: entries.map((e) => e.mode!),
  };
}

export type FakeHandler = (args: unknown) => unknown;

export class FakeBridge implements Bridge {
  readonly calls: { command: string; args: unknown }[] = [];
  zoom = 1;
  closed = false;
  private dropHandlers = new Set<(event: DragDropEvent) => void>();
  private closeHandlers = new Set<() => void>();

  // `transport` as the page would see it in the window or behind the loopback server.
  constructor(
    private readonly handlers: Record<string, FakeHandler> = {},
    readonly transport: Bridge['transport'] = 'fake',
  ) {}

  async invoke<T>(command: string, args?: unknown): Promise<T> {
    this.calls.push({ command, args });
    const handler = this.handlers[command];
    if (!handler) throw coreFailure('coreFault', { detail: `Command ${command} not found` });
    return (await handler(args)) as T;
  }

  fileUrl(path: string, use: FileUse = 'show'): string {
    return (use === 'play' ? 'fake-player://' : 'fake-file://') + encodeURIComponent(path);
  }

  async closeWindow(): Promise<void> {
    this.closed = true;
  }

  async setZoom(factor: number): Promise<void> {
    this.zoom = factor;
  }

  async onDragDrop(handler: (event: DragDropEvent) => void): Promise<() => void> {
    this.dropHandlers.add(handler);
    return () => this.dropHandlers.delete(handler);
  }

  async onCloseRequest(handler: () => void): Promise<() => Promise<void>> {
    this.closeHandlers.add(handler);
    return async () => void this.closeHandlers.delete(handler);
  }

  listensForClose(): boolean {
    return this.closeHandlers.size > 0;
  }

  // A close request of the window: true when a listener took it, else the window closes at once.
  requestClose(): boolean {
    for (const handler of this.closeHandlers) handler();
    if (this.closeHandlers.size === 0) this.closed = true;
    return this.closeHandlers.size > 0;
  }

  drop(event: DragDropEvent): void {
    for (const handler of this.dropHandlers) handler(event);
  }
}
