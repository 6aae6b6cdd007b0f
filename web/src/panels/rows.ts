// How a listing becomes a panel's rows: hidden entries left out, one stable sort with one collator,
// the ".." row first below a tab's root; and the type-ahead search over the rows.

import { extOf } from '../ui/format';
import type { FsEntry } from '../fs/vfs';

export interface Row extends FsEntry {
  up?: true;
}

export type SortKey = 'name' | 'ext' | 'size' | 'mtime';

export interface SortOrder {
  key: SortKey;
  asc: boolean;
  dirSizes: ReadonlyMap<string, number>;
}

// Digits as numbers, letters without case or accents: two names equal here keep the listing's order.
export const nameCollator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

export function upRow(): Row {
  return { name: '..', isDir: true, size: 0, mtime: 0, up: true };
}

function sizeOf(entry: FsEntry, dirSizes: ReadonlyMap<string, number>): number {
  return entry.isDir ? (dirSizes.get(entry.name) ?? 0) : entry.size;
}

function keyDifference(a: FsEntry, b: FsEntry, order: SortOrder): number {
  switch (order.key) {
    case 'size':
      return sizeOf(a, order.dirSizes) - sizeOf(b, order.dirSizes);
    case 'mtime':
      return a.mtime - b.mtime;
    case 'ext':
      return nameCollator.compare(extOf(a.name), extOf(b.name));
    case 'name':
      return 0;
  }
}

// Folders first; then the key in the chosen direction; ties by name ascending (for "name" the name
// order itself follows the direction).
export function compareEntries(a: FsEntry, b: FsEntry, order: SortOrder): number {
  if (a.isDir !== b.isDir) return a.isDir ? -1 : 1;
  const difference = keyDifference(a, b, order);
  const direction = order.asc ? 1 : -1;
  if (difference !== 0) return Math.sign(difference) * direction;
  const byName = nameCollator.compare(a.name, b.name);
  return order.key === 'name' ? byName * direction : byName;
}

export function buildRows(listing: readonly FsEntry[], order: SortOrder, showHidden: boolean, withUp: boolean): Row[] {
  const shown = showHidden ? [...listing] : listing.filter((e) => !e.hidden && !e.name.startsWith('.'));
  shown.sort((a, b) => compareEntries(a, b, order));
  return withUp ? [upRow(), ...shown] : shown;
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
