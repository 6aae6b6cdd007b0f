// Listing to rows (hidden entries, sorting, "..") and the type-ahead search; file-type icons.
import { describe, expect, it } from 'vitest';
import type { FsEntry } from '../src/fs/vfs';
import { fileIcon } from '../src/panels/icons';
import { buildRows, quickFind, type SortKey } from '../src/panels/rows';

const dir = (name: string, mtime = 0): FsEntry => ({ name, isDir: true, size: 0, mtime });
const file = (name: string, size = 0, mtime = 0, hidden?: boolean): FsEntry => ({ name, isDir: false, size, mtime, ...(hidden ? { hidden } : {}) });

const listing: FsEntry[] = [
  file('b10.txt', 300, 5), file('b2.txt', 100, 9), dir('Zeta', 3), file('README', 200, 1), dir('alpha', 7),
  file('a.md', 100, 2), file('.dot', 1, 1), file('secret', 1, 1, true),
];

function names(key: SortKey, asc: boolean, dirSizes = new Map<string, number>()): string[] {
  return buildRows(listing, { key, asc, dirSizes }, false, false).map((r) => r.name);
}

describe('buildRows', () => {
  it.each<[SortKey, boolean, string[]]>([
    ['name', true, ['alpha', 'Zeta', 'a.md', 'b2.txt', 'b10.txt', 'README']],
    ['name', false, ['Zeta', 'alpha', 'README', 'b10.txt', 'b2.txt', 'a.md']],
    // files without an extension first; ties by name ascending
    ['ext', true, ['alpha', 'Zeta', 'README', 'a.md', 'b2.txt', 'b10.txt']],
    ['ext', false, ['alpha', 'Zeta', 'b2.txt', 'b10.txt', 'a.md', 'README']],
    // folders count 0 without computed sizes, so they keep name order
    ['size', false, ['alpha', 'Zeta', 'b10.txt', 'README', 'a.md', 'b2.txt']],
    ['size', true, ['alpha', 'Zeta', 'a.md', 'b2.txt', 'README', 'b10.txt']],
    ['mtime', false, ['alpha', 'Zeta', 'b2.txt', 'b10.txt', 'a.md', 'README']],
  ])('key %s ascending %s', (key, asc, expected) => {
    expect(names(key, asc)).toEqual(expected);
  });

  it('sorts folders by their computed size', () => {
    expect(names('size', false, new Map([['Zeta', 50], ['alpha', 10]])).slice(0, 2)).toEqual(['Zeta', 'alpha']);
  });

  it('shows hidden entries only when asked, puts ".." first, keeps the listed order of case twins', () => {
    const rows = buildRows([file('Same'), file('same'), file('.dot'), file('secret', 0, 0, true)], { key: 'name', asc: true, dirSizes: new Map() }, true, true);
    expect(rows.map((r) => r.name)).toEqual(['..', '.dot', 'Same', 'same', 'secret']);
    expect(rows[0].up).toBe(true);
  });
});

describe('quickFind', () => {
  const rows = buildRows([file('dog'), file('undo'), file('cat'), file('docs')], { key: 'name', asc: false, dirSizes: new Map() }, false, true);
  // rows: .., undo, dog, docs, cat
  it.each([
    ['prefixes first, wrapping round from the cursor', 1, 'do', 2],
    ['the cursor row itself when it still matches', 2, 'dog', 2],
    ['a prefix beyond the cursor before one behind it', 3, 'do', 3],
    ['then a name containing the text', 4, 'nd', 1],
    ['case does not matter', 0, 'CA', 4],
    ['nothing found', 1, 'zzz', -1],
    ['".." is never found', 1, '..', -1],
  ])('%s', (_, cursor, text, expected) => {
    expect(quickFind(rows, cursor, text)).toBe(expected);
  });
});

describe('fileIcon', () => {
  it.each([
    [true, 'zip', false, 'i-dir'],
    [false, 'txt', false, 'i-code'],
    [false, '', false, 'i-file'],
    [false, 'dvx', false, 'i-arc'],
    [false, '7z', false, 'i-arc'],
    [false, 'jpeg', false, 'i-img'],
    [false, 'opus', false, 'i-media'],
    [true, '', true, 'i-up'],
  ])('folder %s, extension "%s", up %s: %s', (isDir, ext, up, cls) => {
    const icon = fileIcon(isDir, ext, up);
    expect(icon.cls).toBe(cls);
    expect(icon.html).toMatch(/^<svg viewBox="0 0 16 16"/);
    expect(icon.html).not.toContain('lnk-mark');
  });

  it('a link keeps the icon of what it leads to and carries the link mark', () => {
    expect([fileIcon(true, '', false, true), fileIcon(false, 'txt', false, true)].map((icon) => [icon.cls, icon.html.includes('class="lnk-mark"')])).toEqual([
      ['i-dir', true],
      ['i-code', true],
    ]);
  });
});
