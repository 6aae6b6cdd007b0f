// The plain changes of a panel tab, without a document: a new listing and where the cursor lands,
// marks and targets, the sort choice, type-ahead steps, history and duplicated tabs.
// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { FsEntry, Vfs } from '../src/fs/vfs';
import { chooseSort, duplicateTab, leavePlace, nameToKeep, PanelTab, pushHistory, showListing, stepHistory } from '../src/panels/panel_tab';
import type { SortKey } from '../src/panels/rows';
import { currentRow, placeCursor, quickBack, quickChar } from '../src/panels/tab_cursor';
import { invert, selectAll, selectSameExt, targets, toggleMark } from '../src/panels/tab_marks';

const drive = { id: 'drv-C', label: 'C:' } as Vfs;
const dir = (name: string): FsEntry => ({ name, isDir: true, size: 0, mtime: 0 });
const file = (name: string): FsEntry => ({ name, isDir: false, size: 1, mtime: 0 });
const LISTING = [dir('docs'), dir('undo'), file('a.txt'), file('b.jpg'), file('dog.txt'), file('c.txt')];

// A tab in a sub-folder, so its rows start with "..": .., docs, undo, a.txt, b.jpg, c.txt, dog.txt
function tabIn(listing: readonly FsEntry[] = LISTING): PanelTab {
  const tab = new PanelTab([{ vfs: drive, path: ['home'], title: '' }]);
  showListing(tab, listing, false, undefined, false);
  return tab;
}

const names = (tab: PanelTab) => tab.entries.map((e) => e.name);
const atCursor = (tab: PanelTab) => tab.entries[tab.cursor]?.name;

describe('a new listing', () => {
  it('puts the cursor on the first row after "..", on a kept name, or at its old index when a focus name is gone', () => {
    const tab = tabIn();
    expect([names(tab), atCursor(tab)]).toEqual([['..', 'docs', 'undo', 'a.txt', 'b.jpg', 'c.txt', 'dog.txt'], 'docs']);
    placeCursor(tab, 4);
    expect(nameToKeep(tab, undefined)).toBe('b.jpg');
    showListing(tab, [file('b.jpg'), file('z')], false, nameToKeep(tab, undefined), false);
    expect(atCursor(tab)).toBe('b.jpg');
    placeCursor(tab, 2);
    showListing(tab, [file('x')], false, 'gone', true);
    expect(atCursor(tab)).toBe('x');
    showListing(tab, [], false, undefined, false);
    expect([names(tab), tab.cursor]).toEqual([['..'], 0]);
  });

  it('drops the marks of names that vanished', () => {
    const tab = tabIn();
    toggleMark(tab, 'a.txt');
    toggleMark(tab, 'c.txt');
    showListing(tab, [file('c.txt')], false, undefined, false);
    expect([...tab.sel]).toEqual(['c.txt']);
  });
});

describe('marks', () => {
  it('never mark "..", and give the marked names in display order, else the current row', () => {
    const tab = tabIn();
    placeCursor(tab, 0);
    expect([currentRow(tab), targets(tab)]).toEqual([undefined, []]);
    selectAll(tab, true);
    expect(targets(tab)).toEqual(['a.txt', 'b.jpg', 'c.txt', 'dog.txt']);
    invert(tab);
    expect(targets(tab)).toEqual(['docs', 'undo']);
    tab.sel.clear();
    placeCursor(tab, 3);
    expect(targets(tab)).toEqual(['a.txt']);
  });

  it('mark the files of the current row\'s extension, and nothing without a current row', () => {
    const tab = tabIn();
    placeCursor(tab, 3);
    selectSameExt(tab, true);
    expect(targets(tab)).toEqual(['a.txt', 'c.txt', 'dog.txt']);
    selectSameExt(tab, false);
    expect(tab.sel.size).toBe(0);
    placeCursor(tab, 0);
    selectSameExt(tab, true);
    expect(tab.sel.size).toBe(0);
  });
});

describe('the cursor and type-ahead', () => {
  it('keeps the cursor inside the rows, and an empty list has none', () => {
    const tab = tabIn();
    expect([placeCursor(tab, 99), tab.cursor, placeCursor(tab, -5), tab.cursor]).toEqual([true, 6, true, 0]);
    expect(placeCursor(tabIn([]), 0)).toBe(true);
    const root = new PanelTab([{ vfs: drive, path: [], title: '' }]);
    expect(placeCursor(root, 0)).toBe(false);
  });

  it('finds prefixes first from the cursor on, wrapping round, then names that contain the text', () => {
    const tab = tabIn();
    placeCursor(tab, 3);
    expect([quickChar(tab, 'd'), atCursor(tab)]).toEqual([true, 'dog.txt']);
    expect([quickChar(tab, 'o'), atCursor(tab)]).toEqual([true, 'dog.txt']);
    expect([quickChar(tab, 'x'), atCursor(tab), tab.quick]).toEqual([false, 'dog.txt', 'dox']);
    expect([quickBack(tab), tab.quick, quickBack(tab), quickBack(tab), tab.quick]).toEqual([true, 'do', true, false, '']);
    placeCursor(tab, 0);
    expect([quickChar(tab, 'ND'), atCursor(tab)]).toEqual([true, 'undo']);
  });
});

describe('sort, history and tabs', () => {
  it.each<[SortKey, boolean, SortKey, boolean]>([
    ['name', true, 'name', false],
    ['name', true, 'ext', true],
    ['name', true, 'size', false],
    ['size', false, 'size', true],
    ['ext', true, 'mtime', false],
  ])('from %s (ascending %s) a choice of a key gives %s, ascending %s', (key, asc, chosen, expected) => {
    const tab = tabIn();
    tab.sortKey = key;
    tab.asc = asc;
    chooseSort(tab, chosen);
    expect([tab.sortKey, tab.asc]).toEqual([chosen, expected]);
  });

  it('keeps sixty places and a copy of each; a duplicate keeps place and sort, not marks or history', () => {
    const tab = tabIn();
    for (let i = 0; i < 61; i++) {
      tab.frames[0].path = ['p' + i];
      pushHistory(tab);
    }
    expect([tab.hist.length, tab.hpos, tab.hist[0][0].path, tab.hist[59][0].path]).toEqual([60, 59, ['p1'], ['p60']]);
    tab.frames[0].path.push('deeper');
    expect(tab.hist[59][0].path).toEqual(['p60']);
    expect([stepHistory(tab, 1), tab.hpos, stepHistory(tab, -1)?.[0].path, tab.hpos]).toEqual([null, 59, ['p59'], 58]);
    pushHistory(tab);
    expect([tab.hist.length, tab.hpos]).toEqual([60, 59]);
    chooseSort(tab, 'size');
    toggleMark(tab, 'docs');
    const copy = duplicateTab(tab);
    expect([copy.frames[0].path, copy.sortKey, copy.asc, copy.sel.size, copy.hist.length]).toEqual([['p60', 'deeper'], 'size', false, 0, 0]);
    tab.quick = 'x';
    tab.dirSizes.set('docs', 5);
    leavePlace(tab);
    expect([tab.sel.size, tab.quick, tab.dirSizes.size]).toEqual([0, '', 0]);
  });
});
