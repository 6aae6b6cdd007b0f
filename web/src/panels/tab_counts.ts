// What the status line counts: the files, their bytes and the folders of a listing (counted once per
// listing), and what the marks hold (kept by the marks themselves).

import type { PanelTab } from './panel_tab';
import type { Row } from './rows';

export interface Counts {
  files: number;
  dirs: number;
  bytes: number;
}

const listingCounts = new WeakMap<readonly Row[], Counts>();

// Files, their total size and folders of the tab's rows, ".." left out; folder sizes are not counted.
export function folderCounts(tab: PanelTab): Counts {
  let counts = listingCounts.get(tab.entries);
  if (!counts) {
    counts = { files: 0, dirs: 0, bytes: 0 };
    for (const row of tab.entries) {
      if (row.up) continue;
      if (row.isDir) counts.dirs++;
      else {
        counts.files++;
        counts.bytes += row.size;
      }
    }
    listingCounts.set(tab.entries, counts);
  }
  return counts;
}

// The marked files and folders, and their bytes with each marked folder's computed size.
export function markedCounts(tab: PanelTab): Counts {
  let bytes = tab.sel.fileBytes;
  for (const [name, size] of tab.dirSizes) if (tab.sel.has(name)) bytes += size;
  return { files: tab.sel.files, dirs: tab.sel.dirs, bytes };
}
