// How a listing becomes a panel's rows: hidden entries left out, one stable sort with one collator,
// the ".." row first below a tab's root; and the type-ahead search over the rows.

import type { FsEntry } from '../fs/vfs';
import { extOf } from '../ui/format';
import { nameOrder, type NameKey, type NameOrder } from './name_order';

export interface Row extends FsEntry {
  up?: true;
}

export type SortKey = 'name' | 'ext' | 'size' | 'mtime';

export interface SortOrder {
  key: SortKey;
  asc: boolean;
  dirSizes: ReadonlyMap<string, number>;
}

export function upRow(): Row {
  return { name: '..', isDir: true, size: 0, mtime: 0, up: true };
}

// An entry with the sort keys of its name and, for the "ext" order, of its extension.
interface Keyed {
  entry: FsEntry;
  key: NameKey;
  ext: string;
  extKey: NameKey;
}

function sizeOf(entry: FsEntry, dirSizes: ReadonlyMap<string, number>): number {
  return entry.isDir ? (dirSizes.get(entry.name) ?? 0) : entry.size;
}

function keyDifference(a: Keyed, b: Keyed, order: SortOrder, names: NameOrder): number {
  switch (order.key) {
    case 'size':
      return sizeOf(a.entry, order.dirSizes) - sizeOf(b.entry, order.dirSizes);
    case 'mtime':
      return a.entry.mtime - b.entry.mtime;
    case 'ext':
      return names.compareKeyed(a.ext, a.extKey, b.ext, b.extKey);
    case 'name':
      return 0;
  }
}

// The order within folders and within files: the key in the chosen direction, ties by name ascending;
// for "name" the name order itself follows the direction.
function comparator(order: SortOrder, names: NameOrder): (a: Keyed, b: Keyed) => number {
  const direction = order.asc ? 1 : -1;
  const byName = (a: Keyed, b: Keyed) => names.compareKeyed(a.entry.name, a.key, b.entry.name, b.key);
  if (order.key === 'name') return (a, b) => byName(a, b) * direction;
  return (a, b) => {
    const difference = keyDifference(a, b, order, names);
    return difference !== 0 ? Math.sign(difference) * direction : byName(a, b);
  };
}

// Folders first, whatever the order; each group by one stable sort, so entries equal in the order keep
// the listing's order.
export function buildRows(listing: readonly FsEntry[], order: SortOrder, showHidden: boolean, withUp: boolean): Row[] {
  const names = nameOrder();
  const folders: Keyed[] = [];
  const files: Keyed[] = [];
  for (const entry of listing) {
    if (!showHidden && (entry.hidden || entry.name.startsWith('.'))) continue;
    const ext = order.key === 'ext' ? extOf(entry.name) : '';
    const keyed = { entry, key: names.key(entry.name), ext, extKey: order.key === 'ext' ? names.key(ext) : null };
    (entry.isDir ? folders : files).push(keyed);
  }
  const compare = comparator(order, names);
  folders.sort(compare);
  files.sort(compare);
  const rows: Row[] = withUp ? [upRow()] : [];
  for (const group of [folders, files]) for (const keyed of group) rows.push(keyed.entry);
  return rows;
}

function sweep(rows: readonly Row[], from: number, hit: (name: string) => boolean): number {
  for (let step = 0; step < rows.length; step++) {
    const index = (from + step) % rows.length;
    if (!rows[index].up && hit(rows[index].name.toLowerCase())) return index;
  }
  return -1;
}

// The row for a type-ahead text: from the cursor onwards with wrap-around, first a name that starts
// with it, then one that contains it; -1 when none does.
export function quickFind(rows: readonly Row[], cursor: number, text: string): number {
  const needle = text.toLowerCase();
  if (!needle || rows.length === 0) return -1;
  const start = Math.max(0, Math.min(cursor, rows.length - 1));
  const prefix = sweep(rows, start, (name) => name.startsWith(needle));
  return prefix >= 0 ? prefix : sweep(rows, start, (name) => name.includes(needle));
}
