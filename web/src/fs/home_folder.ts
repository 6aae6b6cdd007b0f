// "~" and "~/x" as a shell reads them: the user's home folder, and a path below it.

import { homeLocation, openMountById } from './mounts';
import type { FolderLoc } from './vfs';

// The part of a typed path below the home folder ("" for "~", "/x" for "~/x"); null when the path does
// not start there.
export function belowHome(text: string): string | null {
  if (text === '~') return '';
  return text.startsWith('~/') ? text.slice(1) : null;
}

// Where there is no home folder (a browser), "~" is only a name.
export async function homeFolder(): Promise<FolderLoc | null> {
  const home = homeLocation();
  const vfs = home && (await openMountById(home.mountId));
  return home && vfs ? { vfs, path: [...home.path] } : null;
}

// The home folder and what the text names below it, when the text starts there and there is one.
export async function startAtHome(text: string): Promise<{ home: FolderLoc; rest: string } | null> {
  const rest = belowHome(text);
  const home = rest === null ? null : await homeFolder();
  return home && rest !== null ? { home, rest } : null;
}
