// Properties (Alt+Enter): the total size and counts of the marked items, or of the item under the
// cursor, measured as a modal operation that tells what it has counted on the way; a cancel shows what
// was counted so far.

import type { WorkContext } from '../ops/work_context';
import type { FolderSize, FsPath, Vfs } from '../fs/vfs';
import { inArchive, takePlace, type TakenPlace } from '../ops/place';
import type { Row } from '../panels/rows';
import { messageBox } from '../ui/boxes';
import { extOf, figuresInOrder, formatDate, humanSize } from '../ui/format';
import { byteCount, fileAndFolderCounts } from '../ui/item_counts';
import { translateText } from '../ui/translate';
import { propsBlock } from './props_block';

interface Totals {
  bytes: number;
  files: number;
  dirs: number;
}

// Tells how far the count got; `inside` is what the file system has counted so far of the folder it walks.
type CountReport = (inside?: FolderSize) => void;

// A folder's own listing, walked in the page where the file system cannot count.
async function countListing(vfs: Vfs, path: FsPath, totals: Totals, cancelled: () => boolean, report: CountReport): Promise<void> {
  for (const entry of await vfs.list(path)) {
    if (cancelled()) return;
    if (entry.isDir) {
      totals.dirs++;
      await countListing(vfs, [...path, entry.name], totals, cancelled, report);
    } else {
      totals.files++;
      totals.bytes += entry.size;
    }
  }
  report();
}

async function countItem(vfs: Vfs, folder: FsPath, row: Row, totals: Totals, cancelled: () => boolean, report: CountReport): Promise<void> {
  const path = [...folder, row.name];
  if (!row.isDir) {
    totals.files++;
    totals.bytes += row.size;
  } else if (vfs.du) {
    const size = await vfs.du(path, cancelled, report);
    totals.dirs += 1 + size.dirs;
    totals.files += size.files;
    totals.bytes += size.size;
  } else {
    totals.dirs++;
    await countListing(vfs, path, totals, cancelled, report);
  }
}

// "{files}, {dirs}  -  {size}" as counted so far; a folder the file system walks counts itself too.
function tallyText(totals: Totals, inside: FolderSize | undefined): string {
  const files = totals.files + (inside?.files ?? 0);
  const dirs = totals.dirs + (inside ? 1 + inside.dirs : 0);
  const bytes = totals.bytes + (inside?.size ?? 0);
  return `${translateText('{files}, {dirs}', fileAndFolderCounts(files, dirs))}  -  ${humanSize(bytes)}`;
}

function labelled(label: string, value: string): string {
  return `${translateText(label)}  ${value}`;
}

async function locationText(place: TakenPlace, path: FsPath): Promise<string> {
  const { vfs } = place.loc;
  const absolute = vfs.absPath && !inArchive(place) ? await vfs.absPath(path).catch(() => '') : '';
  return absolute || place.text;
}

async function itemLines(place: TakenPlace, row: Row): Promise<string[]> {
  const folder = place.loc.path;
  const type = row.isDir ? translateText('Folder') : translateText('{ext} file', { ext: extOf(row.name).toUpperCase() }).trim();
  const lines = [
    labelled('Name:', row.name),
    labelled('Location:', await locationText(place, [...folder, row.name])),
    labelled('Type:', type),
  ];
  if (row.mtime !== 0) lines.push(labelled('Modified:', figuresInOrder(formatDate(row.mtime))));
  return lines;
}

export async function showProperties(ctx: WorkContext): Promise<void> {
  const panel = ctx.active;
  const place = takePlace(panel);
  const rows = panel.rowsOf(place.names);
  if (rows.length === 0) return;
  const { vfs, path: folder } = place.loc;
  const totals: Totals = { bytes: 0, files: 0, dirs: 0 };
  await ctx.ops.runOp('Measuring', async (job) => {
    for (const [index, row] of rows.entries()) {
      if (job.cancelled()) return;
      const report: CountReport = (inside) =>
        job.progress({ file: row.name, done: index, total: rows.length, bytesDone: 0, bytesTotal: 0, tally: tallyText(totals, inside) });
      report();
      await countItem(vfs, folder, row, totals, () => job.cancelled(), report);
    }
  });
  const head =
    rows.length === 1
      ? await itemLines(place, rows[0])
      : [translateText('{n} items selected in {loc}', { n: rows.length, loc: place.text })];
  const size = `${humanSize(totals.bytes)} (${byteCount(totals.bytes)})`;
  const contains = translateText('{files}, {dirs}', fileAndFolderCounts(totals.files, totals.dirs));
  await messageBox(translateText('Properties'), propsBlock([...head, labelled('Size:', size), labelled('Contains:', contains)]));
}
