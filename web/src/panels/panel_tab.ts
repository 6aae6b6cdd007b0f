// The state of one panel tab: where it is (a stack of frames), what it shows, cursor, marks, sort
// order, folder sizes, type-ahead text and its own history. Plain data, changed by the functions here
// and in tab_cursor.ts and tab_marks.ts (applied through the panel's `change`) and moved by the panel's
// navigation; the view draws from it.

import type { FolderLoc, FsEntry, Listed, Vfs } from '../fs/vfs';
import { ListingTurns } from './listing_turns';
import { MarkSet } from './mark_set';
import { buildRows, type Row, type SortKey, type SortOrder } from './rows';

// One level of a place: the first frame is a drive, each further one an archive opened as a folder.
export interface PanelFrame {
  vfs: Vfs;
  path: string[];
  title: string; // "" for the first frame; else the archive's file name
}

// A change of one tab in place, applied by its panel. It returns true when it has placed the cursor,
// which the panel then scrolls into view.
export type TabChange = (tab: PanelTab) => boolean | void;

const HISTORY_LIMIT = 60;

// New frame records and path arrays, shared Vfs objects: later edits of one list never reach another.
export function cloneFrames(frames: readonly PanelFrame[]): PanelFrame[] {
  return frames.map((f) => ({ vfs: f.vfs, path: [...f.path], title: f.title }));
}

export class PanelTab {
  frames: PanelFrame[];
  entries: Row[] = [];
  cursor = 0;
  sel = new MarkSet((name) => this.rowNamed(name));
  sortKey: SortKey = 'name';
  asc = true;
  dirSizes = new Map<string, number>();
  quick = '';
  hist: PanelFrame[][] = [];
  hpos = -1;
  // the identity of the folder the entries were listed from, where its file system tells one
  listed?: string;
  readonly turns = new ListingTurns<readonly PanelFrame[]>();
  // the entry the cursor was on when the tab left a place of its history, by that history entry
  private readonly leftAt = new WeakMap<PanelFrame[], string>();

  // The rows by name, for the entries they were made from.
  private indexed: readonly Row[] | null = null;
  private readonly byName = new Map<string, Row>();

  constructor(frames: readonly PanelFrame[]) {
    this.frames = cloneFrames(frames);
  }

  rowNamed(name: string): Row | undefined {
    if (this.indexed !== this.entries) {
      this.byName.clear();
      for (const row of this.entries) if (!row.up) this.byName.set(row.name, row);
      this.indexed = this.entries;
    }
    return this.byName.get(name);
  }

  rememberCursor(place: PanelFrame[], name: string | undefined): void {
    if (name === undefined) this.leftAt.delete(place);
    else this.leftAt.set(place, name);
  }

  cursorLeftAt(place: PanelFrame[]): string | undefined {
    return this.leftAt.get(place);
  }

  get frame(): PanelFrame {
    return this.frames[this.frames.length - 1];
  }

  get loc(): FolderLoc {
    return { vfs: this.frame.vfs, path: this.frame.path, listed: this.listed };
  }
}

// A tab on the same place with the same sort; marks, sizes, type-ahead text and history start empty.
export function duplicateTab(tab: PanelTab): PanelTab {
  const copy = new PanelTab(tab.frames);
  copy.sortKey = tab.sortKey;
  copy.asc = tab.asc;
  return copy;
}

// Drops the places ahead of the current one, appends this one, keeps the newest sixty.
export function pushHistory(tab: PanelTab): void {
  tab.hist.splice(tab.hpos + 1);
  tab.hist.push(cloneFrames(tab.frames));
  if (tab.hist.length > HISTORY_LIMIT) tab.hist.shift();
  tab.hpos = tab.hist.length - 1;
}

// The place `delta` steps to in the history, which becomes the current entry; null beyond either end.
export function stepHistory(tab: PanelTab, delta: -1 | 1): PanelFrame[] | null {
  const target = tab.hpos + delta;
  if (target < 0 || target >= tab.hist.length) return null;
  tab.hpos = target;
  return tab.hist[target];
}

function samePlace(a: readonly PanelFrame[], b: readonly PanelFrame[]): boolean {
  return a.length === b.length && a.every((f, i) => f.vfs === b[i].vfs && f.title === b[i].title && f.path.join('/') === b[i].path.join('/'));
}

// The history entry of the place the tab shows keeps the entry under the cursor, for coming back to it.
export function rememberLeftCursor(tab: PanelTab): void {
  const entry = tab.hist[tab.hpos];
  if (entry && samePlace(entry, tab.frames)) tab.rememberCursor(entry, nameToKeep(tab, undefined));
}

// The place and its rows change in one step, so that nothing ever reads the new place with the old rows.
// The cursor lands as a re-listing places it.
export function moveTo(tab: PanelTab, frames: PanelFrame[], listed: Listed, showHidden: boolean, focus: string | undefined): void {
  rememberLeftCursor(tab);
  const keep = nameToKeep(tab, focus);
  tab.frames = frames;
  tab.listed = listed.folder;
  leavePlace(tab);
  showListing(tab, listed.entries, showHidden, keep, focus !== undefined);
}

// What belongs to one place only goes when the tab moves to another.
export function leavePlace(tab: PanelTab): void {
  tab.sel.clear();
  tab.quick = '';
  tab.dirSizes.clear();
}

export function recordFolderSize(tab: PanelTab, name: string, bytes: number): void {
  tab.dirSizes.set(name, bytes);
}

// The same key again reverses the direction; a new key starts ascending for names and extensions,
// descending for sizes and dates.
export function chooseSort(tab: PanelTab, key: SortKey): void {
  if (tab.sortKey === key) tab.asc = !tab.asc;
  else {
    tab.sortKey = key;
    tab.asc = key === 'name' || key === 'ext';
  }
}

function sortOrder(tab: PanelTab): SortOrder {
  return { key: tab.sortKey, asc: tab.asc, dirSizes: tab.dirSizes };
}

// Only the root of a tab's first frame has no ".." row.
function hasUpRow(tab: PanelTab): boolean {
  return tab.frame.path.length > 0 || tab.frames.length > 1;
}

// The name the cursor keeps across a re-listing: the focus name, else the entry under the cursor now.
export function nameToKeep(tab: PanelTab, focus: string | undefined): string | undefined {
  const current = tab.entries[tab.cursor];
  return focus ?? (current && !current.up ? current.name : undefined);
}

// The row the cursor keeps when the place it shows is listed again: the focus name, else the row under the
// cursor now, ".." included (no entry of a folder bears that name).
export function rowToKeep(tab: PanelTab, focus: string | undefined): string | undefined {
  return focus ?? tab.entries[tab.cursor]?.name;
}

// Takes a fresh listing: marks of vanished names go; the cursor lands on `keep` when it is listed,
// else keeps its index when a focus name was asked for, else on the first row after "..".
export function showListing(tab: PanelTab, listing: readonly FsEntry[], showHidden: boolean, keep: string | undefined, focused: boolean): void {
  tab.entries = buildRows(listing, sortOrder(tab), showHidden, hasUpRow(tab));
  if (tab.sel.size > 0) {
    for (const name of tab.sel) if (!tab.rowNamed(name)) tab.sel.delete(name);
    tab.sel.recount();
  }
  const found = keep === undefined ? -1 : tab.entries.findIndex((e) => e.name === keep);
  if (found >= 0) tab.cursor = found;
  else if (focused) tab.cursor = Math.max(0, Math.min(tab.cursor, tab.entries.length - 1));
  else tab.cursor = tab.entries[0]?.up && tab.entries.length > 1 ? 1 : 0;
}
