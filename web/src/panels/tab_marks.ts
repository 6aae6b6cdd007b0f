// The marks of a panel tab, kept by name, and the names a command acts on: plain changes of a PanelTab.
// The ".." row is never marked.

import { wildcardRegex } from '../fs/names';
import { extOf } from '../ui/format';
import type { PanelTab } from './panel_tab';
import type { Row } from './rows';
import { currentRow } from './tab_cursor';

export function toggleMark(tab: PanelTab, name: string): void {
  if (tab.sel.has(name)) tab.sel.delete(name);
  else tab.sel.add(name);
}

// Among the rows that pass `test`, marks those `mark` says yes to and unmarks the others.
function markWhere(tab: PanelTab, test: (row: Row) => boolean, mark: (row: Row) => boolean): void {
  for (const row of tab.entries) {
    if (row.up || !test(row)) continue;
    if (mark(row)) tab.sel.add(row.name);
    else tab.sel.delete(row.name);
  }
}

export function unmarkNames(tab: PanelTab, names: readonly string[]): void {
  for (const name of names) tab.sel.delete(name);
}

export function selectAll(tab: PanelTab, filesOnly: boolean): void {
  markWhere(tab, (row) => !filesOnly || !row.isDir, () => true);
}

// Every row but ".." whose name matches the wildcard pattern, folders included.
export function selectPattern(tab: PanelTab, pattern: string, add: boolean): void {
  const regex = wildcardRegex(pattern);
  markWhere(tab, (row) => regex.test(row.name), () => add);
}

export function selectNone(tab: PanelTab): void {
  tab.sel.clear();
}

export function invert(tab: PanelTab): void {
  markWhere(tab, () => true, (row) => !tab.sel.has(row.name));
}

// The files whose extension is the current row's; none without a current row.
export function selectSameExt(tab: PanelTab, add: boolean): void {
  const row = currentRow(tab);
  if (!row) return;
  const ext = extOf(row.name);
  markWhere(tab, (r) => !r.isDir && extOf(r.name) === ext, () => add);
}

// The marked names in display order; with no marks the current row's name; else none.
export function targets(tab: PanelTab): string[] {
  if (tab.sel.size > 0) return tab.entries.filter((e) => tab.sel.has(e.name)).map((e) => e.name);
  const row = currentRow(tab);
  return row ? [row.name] : [];
}

export function rowsOf(tab: PanelTab, names: readonly string[]): Row[] {
  const wanted = new Set(names);
  return tab.entries.filter((e) => !e.up && wanted.has(e.name));
}
