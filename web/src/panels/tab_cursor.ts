// The cursor of a panel tab, and the type-ahead search that moves it: plain changes of a PanelTab.

import type { PanelTab } from './panel_tab';
import { quickFind, type Row } from './rows';

// The cursor's row, ".." included.
export function rowAtCursor(tab: PanelTab): Row | undefined {
  return tab.entries[tab.cursor];
}

// The cursor's row unless it is "..".
export function currentRow(tab: PanelTab): Row | undefined {
  const row = rowAtCursor(tab);
  return row && !row.up ? row : undefined;
}

// Limited to the rows; false for an empty list, which has no cursor to place.
export function placeCursor(tab: PanelTab, index: number): boolean {
  const count = tab.entries.length;
  if (count === 0) return false;
  tab.cursor = Math.max(0, Math.min(index, count - 1));
  return true;
}

export function moveCursor(tab: PanelTab, delta: number): boolean {
  return placeCursor(tab, tab.cursor + delta);
}

// False when no row has the name; the cursor stays.
export function focusName(tab: PanelTab, name: string): boolean {
  const index = tab.entries.findIndex((e) => e.name === name);
  return index >= 0 && placeCursor(tab, index);
}

// Where the cursor goes when the rows named `leaving` go and it stands on one of them: the first row after it that
// stays, else the last one before it ("..": none). Undefined when the cursor is not on a leaving row.
export function rowAfterLeaving(tab: PanelTab, leaving: readonly string[]): string | undefined {
  const gone = new Set(leaving);
  const at = currentRow(tab);
  if (!at || !gone.has(at.name)) return undefined;
  const stays = (row: Row | undefined) => row !== undefined && !row.up && !gone.has(row.name);
  return (tab.entries.slice(tab.cursor + 1).find(stays) ?? tab.entries.slice(0, tab.cursor).reverse().find(stays))?.name;
}

// True when the text found a row and the cursor went there; without a hit the cursor stays.
function search(tab: PanelTab): boolean {
  const hit = quickFind(tab.entries, tab.cursor, tab.quick);
  return hit >= 0 && placeCursor(tab, hit);
}

export function quickChar(tab: PanelTab, c: string): boolean {
  tab.quick += c;
  return search(tab);
}

export function quickBack(tab: PanelTab): boolean {
  tab.quick = tab.quick.slice(0, -1);
  return tab.quick !== '' && search(tab);
}

export function quickClear(tab: PanelTab): void {
  tab.quick = '';
}
