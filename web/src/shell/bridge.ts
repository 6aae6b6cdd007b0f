// The page's one way to the core: named commands with JSON or raw-byte arguments, channels for
// streamed messages, local-file URLs, and the window operations the page may use. The shell puts its
// bootstrap object on the window; `shellBridge` picks the transport from it. Tests replace the bridge
// with `setBridge`.

import type { Bridge } from './bridge_types';
import { createHttpBridge } from './http_transport';
import { createWindowBridge } from './window_transport';

export type { Bridge, DragDropEvent, FileUse, InvokeOptions, ShellGlobal } from './bridge_types';
export { Channel } from './channel';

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
