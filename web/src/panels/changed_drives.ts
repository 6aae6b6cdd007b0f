// A panel whose drive letter now stands for another disk: once the core refuses a command on the drive the panel
// shows, the panel lists the letter's drive anew, at the same folder when the new drive has it, else at its
// root. A panel never goes on naming the old drive's folders on the new one unasked. A panel whose drive is gone
// goes to the start drive's root, as at start-up.

import { onDriveChanged } from '../fs/drive_changes';
import { initialMount, mountByLetter, openMount, refreshMounts } from '../fs/mounts';
import { NativeFs } from '../fs/native_fs';
import type { PanelNavigation } from './panel_navigation';

function showsDrive(navigation: PanelNavigation, letter: string, mounts: readonly string[]): boolean {
  if (navigation.tabs.length === 0) return false;
  const shown = navigation.tab.frames[0].vfs;
  return shown instanceof NativeFs && shown.drive === letter && mounts.includes(shown.mount ?? '');
}

async function relist(panels: readonly PanelNavigation[], letter: string, mounts: readonly string[]): Promise<void> {
  const changed = panels.filter((navigation) => showsDrive(navigation, letter, mounts));
  if (changed.length === 0) return;
  await refreshMounts();
  const mount = mountByLetter(letter);
  const vfs = await openMount(mount ?? initialMount());
  for (const navigation of changed) {
    if (!showsDrive(navigation, letter, mounts)) continue;
    if (!mount) {
      await navigation.goMount(vfs, []);
      continue;
    }
    const folder = navigation.tab.frames[0].path;
    const found = await vfs.list(folder).then(
      () => true,
      () => false,
    );
    await navigation.goMount(vfs, found ? folder : []);
  }
}

// Many calls on one drive may be refused at once (a job's items): one listing of the letter at a time serves
// them all. Answers how to stop.
export function relistChangedDrives(panels: readonly PanelNavigation[]): () => void {
  const running = new Map<string, Promise<void>>();
  return onDriveChanged((letter, mounts) => {
    if (running.has(letter)) return;
    const done = relist(panels, letter, mounts)
      .catch(() => {})
      .finally(() => running.delete(letter));
    running.set(letter, done);
  });
}
