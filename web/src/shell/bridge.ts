// The page's one way to the core: named commands with JSON or raw-byte arguments, channels for
// streamed messages, local-file URLs, and the window operations the page may use. The shell puts its
// bootstrap object on the window; `shellBridge` picks the transport from it. Tests replace the bridge
// with `setBridge`.

export { Channel } from './channel';
import { createHttpBridge } from './http_transport';
import { createWindowBridge } from './window_transport';

export interface InvokeOptions {
  headers?: Record<string, string>;
}

export interface DragDropEvent {
  type: 'enter' | 'over' | 'drop' | 'leave';
  position: { x: number; y: number }; // physical pixels of the web view
  paths?: string[]; // for "enter" and "drop"
}

export interface Bridge {
  readonly transport: 'window' | 'http' | 'fake';
  // Resolves with the command's JSON value or, for a raw reply, its bytes; rejects with the core's
  // error text.
  invoke<T = unknown>(command: string, args?: unknown, options?: InvokeOptions): Promise<T>;
  fileUrl(absolutePath: string): string;
  closeWindow(): Promise<void>;
  setZoom(factor: number): Promise<void>;
  // Resolves with a function that stops listening.
  onDragDrop(handler: (event: DragDropEvent) => void): Promise<() => void>;
}

// What the shell defines before the page's script runs.
export interface ShellGlobal {
  transport: 'window' | 'http';
  key: string;
  ipc: string; // base address of the command route, ending in "/"
  files: string; // base address of the local-file route, ending in "/"
  deliver?: (call: number, channel: number, message: unknown) => void;
  emit?: (event: string, payload: unknown) => void;
}

declare global {
  interface Window {
    __QUORVASTILE__?: ShellGlobal;
  }
}

let replaced: Bridge | null | undefined;

export function setBridge(bridge: Bridge | null | undefined): void {
  replaced = bridge;
}

// The bridge of the shell the page runs in, or null in an ordinary browser.
export function shellBridge(): Bridge | null {
  if (replaced !== undefined) return replaced;
  const shell = typeof window === 'undefined' ? undefined : window.__QUORVASTILE__;
  if (!shell) return null;
  replaced = shell.transport === 'window' ? createWindowBridge(shell) : createHttpBridge(shell);
  return replaced;
}
