// What the page shows until the application object exists: the product name and, inside the shell,
// the core's version from fs_info.

import { createEl } from '../ui/dom';
import type { Bridge } from './bridge';

interface FsInfoVersion {
  version: string;
}

export async function showShell(root: HTMLElement, bridge: Bridge | null): Promise<void> {
  root.replaceChildren(createEl('h1', { cls: 'brand' }, ['Quorvastile']));
  if (!bridge) return;
  const info = await bridge.invoke<FsInfoVersion>('fs_info');
  root.append(createEl('p', { cls: 'version' }, ['Version ' + info.version]));
}

export function startFailed(root: HTMLElement, error: unknown): void {
  const message = error instanceof Error ? error.message : String(error);
  root.replaceChildren(document.createTextNode('Quorvastile failed to start: ' + message));
  console.error(error);
}
