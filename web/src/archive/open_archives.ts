// The .dvx archives the panels hold open: a tab shows one, or can go back into it through its history.
// The password an archive was opened with lives only in its DvxFs, so the page knows it exactly as long
// as a panel holds the archive, and keeps it nowhere else.

import type { FsPath, Vfs } from '../fs/vfs';
import { DvxFs } from '../fs/dvx_fs';

// What is read of a panel: the places of its tabs, current and in their histories.
export interface HeldPlaces {
  readonly tabs: readonly { readonly frames: readonly { vfs: Vfs }[]; readonly hist: readonly (readonly { vfs: Vfs }[])[] }[];
}

// The password of the archive at that place of a desktop drive while a panel holds it open; null when
// none does, or it has no password.
export function openArchivePassword(panels: readonly HeldPlaces[], drive: string, arcPath: FsPath): string | null {
  for (const panel of panels) {
    for (const tab of panel.tabs) {
      for (const frames of [tab.frames, ...tab.hist]) {
        for (const { vfs } of frames) {
          if (vfs instanceof DvxFs && vfs.password !== null && vfs.isAt(drive, arcPath)) return vfs.password;
        }
      }
    }
  }
  return null;
}
