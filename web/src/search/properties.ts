// Properties (Alt+Enter): the total size and counts of the marked items, or of the item under the
// cursor, measured as a modal operation; a cancel shows what was counted so far.

import type { AppContext } from '../app/context';
import type { FsPath, Vfs } from '../fs/vfs';
import type { PanelView } from '../panels/panel_view';
import type { Row } from '../panels/rows';
import { messageBox } from '../ui/boxes';
import { extOf, formatDate, humanSize } from '../ui/format';
import { byteCount, fileAndFolderCounts } from '../ui/item_counts';
import { translateText } from '../ui/translate';
import { propsBlock } from './props_block';

interface Totals {
  bytes: number;
  files: number;
  dirs: number;
}

// A folder's own listing, walked in the page where the file system cannot count.
async function countListing(vfs: Vfs, path: FsPath, totals: Totals, cancelled: () => boolean): Promise<void> {
  for (const entry of await vfs.list(path)) {
    if (cancelled()) return;
    if (entry.isDir) {
      totals.dirs++;
      await countListing(vfs, [...path, entry.name], totals, cancelled);
    } else {
      totals.files++;
      totals.bytes += entry.size;
    }
  }
}

async function countItem(vfs: Vfs, folder: FsPath, row: Row, totals: Totals, cancelled: () => boolean): Promise<void> {
  const path = [...folder, row.name];
  if (!row.isDir) {
    totals.files++;
    totals.bytes += row.size;
  } else if (vfs.du) {
    const size = await vfs.du(path, cancelled);
    totals.dirs += 1 + size.dirs;
    totals.files += size.files;
    totals.bytes += size.size;
  } else {
    totals.dirs++;
    await countListing(vfs, path, totals, cancelled);
  }
}

function labelled(label: string, value: string): string {
  return `${translateText(label)}  ${value}`;
}

async function locationText(panel: PanelView, vfs: Vfs, path: FsPath): Promise<string> {
  const absolute = vfs.absPath && panel.tab.frames.length === 1 ? await vfs.absPath(path).catch(() => '') : '';
  return absolute || panel.describeLoc();
}

async function itemLines(panel: PanelView, vfs: Vfs, folder: FsPath, row: Row): Promise<string[]> {
  const type = row.isDir ? translateText('Folder') : translateText('{ext} file', { ext: extOf(row.name).toUpperCase() }).trim();
  const lines = [
    labelled('Name:', row.name),
    labelled('Location:', await locationText(panel, vfs, [...folder, row.name])),
    labelled('Type:', type),
  ];
  if (row.mtime !== 0) lines.push(labelled('Modified:', formatDate(row.mtime)));
  return lines;
}

export async function showProperties(ctx: AppContext): Promise<void> {
  const panel = ctx.active;
  const rows = panel.rowsOf(panel.targets());
  if (rows.length === 0) return;
  const { vfs, path } = panel.tab.frame;
  const folder = [...path];
  const totals: Totals = { bytes: 0, files: 0, dirs: 0 };
  await ctx.ops.runOp('Measuring', async (job) => {
    for (const row of rows) {
      if (job.cancelled()) return;
      await countItem(vfs, folder, row, totals, () => job.cancelled());
    }
  });
  const head =
    rows.length === 1
      ? await itemLines(panel, vfs, folder, rows[0])
      : [translateText('{n} items selected in {loc}', { n: rows.length, loc: panel.describeLoc() })];
  const size = `${humanSize(totals.bytes)} (${byteCount(totals.bytes)})`;
  const contains = translateText('{files}, {dirs}', fileAndFolderCounts(totals.files, totals.dirs));
  await messageBox(translateText('Properties'), propsBlock([...head, labelled('Size:', size), labelled('Contains:', contains)]));
}
