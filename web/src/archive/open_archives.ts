// The .dvx archives the panels hold open: a tab shows one, or can go back into it through its history.
// The password an archive was opened with lives only in its DvxFs, so the page knows it exactly as long
// as a panel holds the archive, and keeps it nowhere else. The core keeps the key it derived for an archive
// that was opened until the page tells it that no panel holds that archive any more.

import { callFs } from '../fs/core_calls';
import type { FsPath, Vfs } from '../fs/vfs';
import { DvxFs } from '../fs/dvx_fs';

// What is read of a panel: the places of its tabs, current and in their histories.
export interface HeldPlaces {
  readonly tabs: readonly { readonly frames: readonly { vfs: Vfs }[]; readonly hist: readonly (readonly { vfs: Vfs }[])[] }[];
}

function* heldArchives(panels: readonly HeldPlaces[]): Generator<DvxFs> {
  for (const panel of panels) {
    for (const tab of panel.tabs) {
      for (const frames of [tab.frames, ...tab.hist]) {
        for (const { vfs } of frames) {
          if (vfs instanceof DvxFs) yield vfs;
        }
      }
    }
  }
}

// The password of the archive at that place of a desktop drive while a panel holds it open; null when
// none does, or it has no password.
export function openArchivePassword(panels: readonly HeldPlaces[], drive: string, arcPath: FsPath): string | null {
  for (const archive of heldArchives(panels)) {
    if (archive.password !== null && archive.isAt(drive, arcPath)) return archive.password;
  }
  return null;
}

// Follows the archives the panels hold and closes each in the core once none of them holds it any more.
export class OpenArchives {
  // by place (the archive's id): its drive and path
  private held = new Map<string, { drive: string; path: string[] }>();

  update(panels: readonly HeldPlaces[]): void {
    const now = new Map<string, { drive: string; path: string[] }>();
    for (const archive of heldArchives(panels)) now.set(archive.id, { drive: archive.host.drive, path: [...archive.arcPath] });
    for (const [id, place] of this.held) {
      // a close that fails leaves the key to the core's own end of the page, when it is left or loaded again
      if (!now.has(id)) void callFs('dvx_close', place).catch(() => {});
    }
    this.held = now;
  }
}
