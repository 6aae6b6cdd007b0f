// How a listing becomes a panel's rows: hidden entries left out, one stable sort with one collator,
// the ".." row first below a tab's root; and the type-ahead search over the rows.

import type { FsEntry } from '../fs/vfs';
import { extOf } from '../ui/format';
import { nameOrder, type NameOrder } from './name_order';
import { sortByName, type NameSorted } from './name_sort';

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

function sizeOf(entry: FsEntry, dirSizes: ReadonlyMap<string, number>): number {
  return entry.isDir ? (dirSizes.get(entry.name) ?? 0) : entry.size;
}

// Each shown entry's figure for the "size" or "mtime" order.
function figures(shown: readonly FsEntry[], order: SortOrder): Float64Array {
  return Float64Array.from(shown, (entry) => (order.key === 'size' ? sizeOf(entry, order.dirSizes) : entry.mtime));
}

// The order of shown entries (by their index) for a key other than the name: the key in the chosen
// direction, ties by name ascending.
function comparator(shown: readonly FsEntry[], order: SortOrder, byName: NameSorted, names: NameOrder): (a: number, b: number) => number {
  const direction = order.asc ? 1 : -1;
  const nameRanks = byName.ranks;
  const keyValues = order.key === 'ext' ? sortByName(shown.map((entry) => extOf(entry.name)), names).ranks : figures(shown, order);
  return (a, b) => {
    const difference = keyValues[a] - keyValues[b];
    return difference !== 0 ? Math.sign(difference) * direction : nameRanks[a] - nameRanks[b];
  };
}

// Shown entries (by their index) in the name order, or its reverse where names equal for it keep their
// listed order.
function inNameOrder(byName: NameSorted, asc: boolean): Uint32Array {
  if (asc) return byName.order;
  const { order, ranks } = byName;
  const reversed = new Uint32Array(order.length);
  let at = 0;
  for (let end = order.length; end > 0; ) {
    let start = end - 1;
    while (start > 0 && ranks[order[start - 1]] === ranks[order[end - 1]]) start--;
    reversed.set(order.subarray(start, end), at);
    at += end - start;
    end = start;
  }
  return reversed;
}

// Folders first, whatever the order; within each group, entries equal in the order keep the listing's
// order.
export function buildRows(listing: readonly FsEntry[], order: SortOrder, showHidden: boolean, withUp: boolean): Row[] {
  const shown = showHidden ? listing : listing.filter((entry) => !entry.hidden && !entry.name.startsWith('.'));
  const names = nameOrder();
  const byName = sortByName(shown.map((entry) => entry.name), names);
  // a plain array: its sort is stable
  const sorted = order.key === 'name' ? inNameOrder(byName, order.asc) : shown.map((_, i) => i).sort(comparator(shown, order, byName, names));
  const rows: Row[] = withUp ? [upRow()] : [];
  for (const index of sorted) if (shown[index].isDir) rows.push(shown[index]);
  for (const index of sorted) if (!shown[index].isDir) rows.push(shown[index]);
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
