// A panel whose drive letter now stands for another disk, or whose folder another folder (another disk's) took the
// place of: once the core refuses a command on what the panel shows, the panel lists the letter's drive anew, at
// the same folder when the new drive has it, else at its root. A panel never goes on naming the old drive's
// folders on the new one unasked. A panel whose drive is gone goes to the start drive's root, as at start-up.
// The drive list also watches the system's mounts itself, so a panel moves as soon as its drive goes or changes,
// without waiting for a command on it. A drive that is back within a moment (mounted again) is listed again in
// place. The owner hears of each panel the program moved, so that keys aimed at what it showed before do not act
// on the listing put there.

import { isDesktop } from '../fs/core_calls';
import { onDriveChanged, type NamedPlaces } from '../fs/drive_changes';
import { watchMountTable } from '../fs/mount_changes';
import { initialMount, mountByLetter, openMount, refreshMounts } from '../fs/mounts';
import { NativeFs } from '../fs/native_fs';
import { sleep } from '../ui/timers';
import type { PanelNavigation } from './panel_navigation';

// How long a drive that went may take to come back before its panels leave it.
const BACK_WITHIN_MS = 400;

// The desktop drive the panel's tab starts from, if it starts from one.
function shownDrive(navigation: PanelNavigation): NativeFs | null {
  if (navigation.tabs.length === 0) return null;
  const shown = navigation.tab.frames[0].vfs;
  return shown instanceof NativeFs ? shown : null;
}

// A call that named folders the panels listed concerns the panels that show one of them.
function showsDrive(navigation: PanelNavigation, letter: string, named: NamedPlaces): boolean {
  const shown = shownDrive(navigation);
  if (!shown || shown.drive !== letter || !named.mounts.includes(shown.mount ?? '')) return false;
  return named.folders.length === 0 || named.folders.includes(navigation.tab.listed ?? '');
}

async function relist(panels: readonly PanelNavigation[], letter: string, named: NamedPlaces, moved: () => void): Promise<void> {
  const changed = panels.filter((navigation) => showsDrive(navigation, letter, named));
  if (changed.length === 0) return;
  await refreshMounts();
  if (!mountByLetter(letter)) {
    await sleep(BACK_WITHIN_MS);
    await refreshMounts();
  }
  const mount = mountByLetter(letter);
  const vfs = await openMount(mount ?? initialMount());
  for (const navigation of changed) {
    if (!showsDrive(navigation, letter, named)) continue;
    if (!mount) {
      await navigation.goMount(vfs, []);
    } else {
      const folder = navigation.tab.frames[0].path;
      const found = await vfs.list(folder).then(
        () => true,
        () => false,
      );
      await navigation.goMount(vfs, found ? folder : []);
    }
    moved();
  }
}

// Many calls on one drive may be refused at once (a job's items): one listing of the letter and the folders
// they named at a time serves them all. `moved` runs once a panel shows what the program put there. Answers how
// to stop.
export function relistChangedDrives(panels: readonly PanelNavigation[], moved: () => void): () => void {
  const running = new Map<string, Promise<void>>();
  const stopWatching = isDesktop() ? watchMounts(panels, (letter, named) => void relist(panels, letter, named, moved).catch(() => {})) : () => {};
  const stopHearing = onDriveChanged((letter, named) => {
    const key = [letter, ...named.folders].join('|');
    if (running.has(key)) return;
    const done = relist(panels, letter, named, moved)
      .catch(() => {})
      .finally(() => running.delete(key));
    running.set(key, done);
  });
  return () => {
    stopWatching();
    stopHearing();
  };
}

// Once the system's mounts change (the core tells, the page asks nothing meanwhile), lists the drives again and
// hands each drive a panel shows that is gone from its letter, or on it no longer, to `changed`.
function watchMounts(panels: readonly PanelNavigation[], changed: (letter: string, named: NamedPlaces) => void): () => void {
  return watchMountTable(async () => {
    await refreshMounts();
    for (const navigation of panels) {
      const shown = shownDrive(navigation);
      if (shown && mountByLetter(shown.drive)?.mount !== shown.mount) changed(shown.drive, { mounts: [shown.mount ?? ''], folders: [] });
    }
  });
}
