// Panel navigation (roll-back, focus, history, tabs, stale listings) and the view's marks and status,
// on a MemoryFs tree.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { MemoryFs } from '../src/fs/memory_fs';
import type { FsEntry, FsPath, Vfs } from '../src/fs/vfs';
import type { PanelHost } from '../src/panels/panel_host';
import { PanelView } from '../src/panels/panel_view';
import { focusName, moveCursor, placeCursor, quickChar, quickClear } from '../src/panels/tab_cursor';
import { invert, selectNone, selectSameExt, toggleMark } from '../src/panels/tab_marks';

class Host implements PanelHost<PanelView> {
  toasts: [string, string][] = [];
  changes = 0;
  opened: string[] = [];
  activate(): void {}
  changed(): void {
    this.changes++;
  }
  showHidden(): boolean {
    return false;
  }
  toast(text: string, kind = 'info'): void {
    this.toasts.push([text, kind]);
  }
  async askPassword(): Promise<string | null> {
    return null;
  }
  listingJob<T>(_name: string, work: (job: object) => Promise<T>): Promise<T> {
    return work({});
  }
  openFile(_panel: PanelView, row: FsEntry): void {
    this.opened.push(row.name);
  }
}

let fs: MemoryFs;
let host: Host;
let panel: PanelView;

function shown(): string[] {
  return panel.tab.entries.map((e) => e.name);
}

// Listings of the folder `first` and below (of every folder without it) wait until the answer is called.
function holdListings(first?: string): () => void {
  let release: () => void = () => {};
  const list = fs.list.bind(fs);
  fs.list = async (path: FsPath) => {
    if (first === undefined || path[0] === first) await new Promise<void>((resolve) => (release = resolve));
    return list(path);
  };
  return () => release();
}

function cursorName(): string {
  return panel.tab.entries[panel.tab.cursor]?.name;
}

beforeEach(async () => {
  fs = new MemoryFs('drv-C', 'C:');
  await fs.write(['docs', 'docs', 'inner.txt'], new Blob(['x']));
  await fs.write(['docs', 'a.txt'], new Blob(['aa']));
  await fs.write(['docs', 'b.jpg'], new Blob(['bbb']));
  await fs.mkdir(['music']);
  await fs.write(['top.txt'], new Blob(['t']));
  host = new Host();
  panel = new PanelView('left', host);
  document.body.replaceChildren(panel.el);
  await panel.navigation.init(fs);
});

describe('navigation', () => {
  it('the drive root has no ".." row; entering keeps a same-named entry; up lands on the folder left', async () => {
    expect(shown()).toEqual(['docs', 'music', 'top.txt']);
    await panel.navigation.enter(panel.tab.entries[0]);
    expect(shown()).toEqual(['..', 'docs', 'a.txt', 'b.jpg']);
    expect(cursorName()).toBe('docs');
    await panel.navigation.goInCurrent(['music']);
    expect(cursorName()).toBe('..');
    await panel.navigation.goInCurrent(['docs', 'docs']);
    await panel.navigation.up();
    expect([panel.loc.path, cursorName()]).toEqual([['docs'], 'docs']);
    await panel.navigation.enter(panel.tab.entries[2]);
    expect(host.opened).toEqual(['a.txt']);
  });

  it('a failed move rolls back, clears marks, shows the reason and records nothing', async () => {
    await panel.navigation.goInCurrent(['docs']);
    panel.change((tab) => toggleMark(tab, 'a.txt'));
    const histBefore = panel.tab.hist.length;
    const changesBefore = host.changes;
    await panel.navigation.goInCurrent(['nowhere']);
    expect(panel.loc.path).toEqual(['docs']);
    expect(host.toasts).toEqual([['Folder not found', 'error']]);
    expect(panel.tab.sel.size).toBe(0);
    expect(panel.tab.hist).toHaveLength(histBefore);
    expect(host.changes).toBe(changesBefore + 1);
    expect(panel.hdrPath.textContent).toBe('/docs');
  });

  it('keeps sixty places, moves back and forward within them, and drops the places ahead on a new move', async () => {
    expect(panel.tab.hist).toEqual([]);
    await panel.navigation.histMove(-1);
    for (let i = 0; i < 61; i++) await panel.navigation.goInCurrent(i % 2 ? ['music'] : ['docs']);
    expect(panel.tab.hist).toHaveLength(60);
    expect(panel.tab.hpos).toBe(59);
    await panel.navigation.histMove(1);
    expect(panel.tab.hpos).toBe(59);
    await panel.navigation.histMove(-1);
    expect([panel.tab.hpos, panel.loc.path]).toEqual([58, ['music']]);
    await panel.navigation.goInCurrent(['docs', 'docs']);
    expect(panel.tab.hist).toHaveLength(60);
    expect(panel.tab.hist[59][0].path).toEqual(['docs', 'docs']);
  });

  it('applies only the newest of overlapping listings', async () => {
    const release = holdListings('docs');
    const slow = panel.navigation.goInCurrent(['docs']);
    await panel.navigation.goInCurrent(['music']);
    release();
    await slow;
    expect(shown()).toEqual(['..']);
  });

  // An archive being opened learns so, and stops its work and its questions.
  it('a move under way is told when a newer one leaves it, and a re-listing does not', async () => {
    let left: AbortSignal | undefined;
    let enter!: () => void;
    const slow = panel.navigation.navigate(async (frames, moveLeft) => {
      left = moveLeft;
      await new Promise<void>((resolve) => (enter = resolve));
      return frames;
    });
    await vi.waitFor(() => expect(left).toBeDefined());
    await panel.navigation.reload();
    expect(left!.aborted).toBe(false);
    await panel.navigation.goInCurrent(['music']);
    expect(left!.aborted).toBe(true);
    enter();
    await slow;
    expect(panel.loc.path).toEqual(['music']);
  });

  it('a move shows its place, rows and cursor together when its listing comes; a re-listing meanwhile does not stop it', async () => {
    const release = holdListings('docs');
    const moving = panel.navigation.goInCurrent(['docs']);
    await panel.navigation.reload();
    expect([panel.loc.path, shown(), cursorName(), panel.hdrPath.textContent]).toEqual([[], ['docs', 'music', 'top.txt'], 'docs', '/']);
    release();
    await moving;
    expect([panel.loc.path, shown(), cursorName(), panel.hdrPath.textContent]).toEqual([['docs'], ['..', 'docs', 'a.txt', 'b.jpg'], 'docs', '/docs']);
  });

  it('up pressed again before a listing comes goes on from where the tab goes', async () => {
    await panel.navigation.goInCurrent(['docs', 'docs']);
    const release = holdListings('docs');
    const first = panel.navigation.up();
    await Promise.resolve();
    const second = panel.navigation.up();
    release();
    await Promise.all([first, second]);
    expect([panel.loc.path, cursorName()]).toEqual([[], 'docs']);
  });

  it('back and forward land on the entry the cursor was on when the place was left', async () => {
    await panel.navigation.goInCurrent(['docs']);
    panel.change((tab) => focusName(tab, 'b.jpg'));
    await panel.navigation.goInCurrent(['docs', 'docs']);
    panel.change((tab) => focusName(tab, 'inner.txt'));
    await panel.navigation.histMove(-1);
    expect([panel.loc.path, cursorName()]).toEqual([['docs'], 'b.jpg']);
    await panel.navigation.histMove(1);
    expect([panel.loc.path, cursorName()]).toEqual([['docs', 'docs'], 'inner.txt']);
  });

  it('a re-list keeps the cursor where the keys moved it while the listing was on its way', async () => {
    await panel.navigation.goInCurrent(['docs']);
    panel.change((tab) => focusName(tab, 'a.txt'));
    const release = holdListings();
    const relisted = panel.navigation.reload();
    panel.change((tab) => moveCursor(tab, 1));
    release();
    await relisted;
    expect(cursorName()).toBe('b.jpg');
  });

  it('tabs: the last cannot be closed, a new one copies the place and sort, switching wraps', async () => {
    panel.navigation.closeTab();
    expect(host.toasts).toEqual([['The last tab cannot be closed.', 'info']]);
    await panel.navigation.sortBy('size');
    await panel.navigation.goInCurrent(['docs']);
    panel.navigation.newTab();
    await panel.navigation.reload();
    expect([panel.navigation.ti, panel.tab.sortKey, panel.tab.asc, panel.tab.hist.length]).toEqual([1, 'size', false, 0]);
    expect(panel.tabsEl.querySelectorAll('.tab').length).toBe(2);
    await panel.navigation.goInCurrent(['music']);
    panel.navigation.switchTab(1);
    await panel.navigation.reload();
    expect([panel.navigation.ti, panel.loc.path]).toEqual([0, ['docs']]);
    panel.navigation.closeTab();
    await panel.navigation.reload();
    expect([panel.navigation.tabs.length, panel.navigation.ti, panel.loc.path]).toEqual([1, 0, ['music']]);
    expect(panel.tabsEl.hidden).toBe(true);
  });
});

describe('marks, status and texts', () => {
  it('marks by extension and inversion, counts in the status, and drops marks of vanished names', async () => {
    await panel.navigation.goInCurrent(['docs']);
    expect(panel.statusMain.textContent).toBe('2 files (5 B), 1 folder');
    panel.change((tab) => focusName(tab, 'b.jpg'));
    panel.change((tab) => selectSameExt(tab, true));
    expect(panel.targets()).toEqual(['b.jpg']);
    panel.change(invert);
    expect(panel.targets()).toEqual(['docs', 'a.txt']);
    expect(panel.statusMain.textContent).toBe('2 B marked in 1 file, 1 folder');
    expect(panel.statusMain.classList.contains('marked')).toBe(true);
    await fs.remove(['docs', 'a.txt']);
    await panel.navigation.reload();
    expect(panel.targets()).toEqual(['docs']);
    panel.change(selectNone);
    panel.change((tab) => placeCursor(tab, 0));
    expect([panel.current(), panel.targets()]).toEqual([undefined, []]);
  });

  it('type-ahead moves the cursor and shows its text; describes the place in three forms', async () => {
    await panel.navigation.goInCurrent(['docs']);
    panel.change((tab) => quickChar(tab, 'B'));
    expect(cursorName()).toBe('b.jpg');
    panel.change((tab) => quickChar(tab, 'z'));
    expect([cursorName(), panel.statusQuick.textContent, panel.statusQuick.hidden]).toEqual(['b.jpg', 'search: Bz', false]);
    panel.change(quickClear);
    expect(panel.statusQuick.hidden).toBe(true);
    expect([panel.describeLoc(), panel.promptPath(), panel.pathOf('a.txt')]).toEqual(['C:/docs', 'C:/docs', 'C:/docs/a.txt']);
  });

  it('shows a name that is not UTF-8 with U+FFFD and keeps it as the core sent it', async () => {
    await fs.mkdir(['odd\u{10FFFF}']);
    await fs.write(['odd\u{10FFFF}', 'in\u{10FF80}.txt'], new Blob(['x']));
    await panel.navigation.reload();
    panel.change((tab) => focusName(tab, 'odd\u{10FFFF}'));
    expect(panel.rowsEl.querySelector('.row.cur .nm')!.textContent).toBe('odd\uFFFD');
    await panel.navigation.enter(panel.current()!);
    expect([panel.loc.path, panel.hdrPath.textContent, panel.hdrPath.title, panel.targets()]).toEqual([
      ['odd\u{10FFFF}'],
      '/odd\uFFFD',
      '/odd\uFFFD',
      ['in\u{10FF80}.txt'],
    ]);
    expect(panel.rowsEl.querySelector('.row.cur .nm')!.textContent).toBe('in\uFFFD.txt');
  });

  it('a re-listing keeps the element of each row it finds as it was; a changed row is drawn anew', async () => {
    await panel.navigation.goInCurrent(['docs']);
    const before = [...panel.rowsEl.children];
    await fs.write(['docs', 'b.jpg'], new Blob(['changed']));
    await panel.navigation.reload();
    const after = [...panel.rowsEl.children];
    expect(after.map((el, i) => el === before[i])).toEqual([true, true, true, false]);
    expect(after[3]!.querySelector('.c-size')!.textContent).toBe('7 B');
    after[2]!.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    expect(host.opened).toEqual(['a.txt']);
  });

  it('renders names as text and heads with the sort arrow', async () => {
    await fs.write(['<b>x</b>".txt'], new Blob([]));
    await panel.navigation.reload();
    expect([...panel.rowsEl.querySelectorAll('.nm')].map((n) => n.textContent)).toContain('<b>x</b>".txt');
    expect(panel.rowsEl.querySelector('b')).toBeNull();
    await panel.navigation.sortBy('ext');
    expect(panel.cols.textContent).toBe('Name (ext) ▲SizeModified');
    await panel.navigation.sortBy('mtime');
    expect(panel.cols.querySelector('.sorted')?.textContent).toBe('Modified ▼');
  });
});

describe('a big folder', { timeout: 30_000 }, () => {
  const COUNT = 100_000;
  // A folder of 100,000 files, two of them 1 KiB, and one sub-folder.
  const bigFs = {
    id: 'drv-B',
    label: 'B:',
    list: async () => [
      { name: 'sub', isDir: true, size: 0, mtime: 0 },
      ...Array.from({ length: COUNT }, (_, i) => ({ name: `f${i}.dat`, isDir: false, size: i < 2 ? 1024 : 0, mtime: 0 })),
    ],
  } as unknown as Vfs;

  // Counts how many rows are read from the tab's entries from now on: drawing and counting the
  // listing, and indexing its names, happen once before.
  function countReads(): () => number {
    let reads = 0;
    panel.tab.entries = new Proxy(panel.tab.entries, {
      get(target, key, receiver) {
        if (typeof key === 'string' && /^\d+$/.test(key)) reads++;
        return Reflect.get(target, key, receiver);
      },
    });
    panel.relayout();
    panel.tab.rowNamed('');
    reads = 0;
    return () => reads;
  }

  it('moves the cursor and marks rows reading only the rows in view, with the counts kept', async () => {
    await panel.navigation.init(bigFs, []);
    const reads = countReads();
    for (let i = 0; i < 5; i++) panel.change((tab) => moveCursor(tab, 1));
    panel.change((tab) => toggleMark(tab, 'f0.dat'));
    panel.change((tab) => toggleMark(tab, 'f1.dat'));
    panel.change((tab) => toggleMark(tab, 'sub'));
    panel.tab.dirSizes.set('sub', 2048);
    panel.change((tab) => placeCursor(tab, 50_000));
    expect(reads()).toBeLessThan(1000);
    expect(panel.statusMain.textContent).toBe('4.00 KB marked in 2 files, 1 folder');
    panel.change(selectNone);
    expect(panel.statusMain.textContent).toBe(`${COUNT} files (2.00 KB), 1 folder`);
  });

  it('keeps the row elements in view across a press, so a double-click reaches the row it began on', async () => {
    await panel.navigation.init(bigFs, []);
    panel.change((tab) => placeCursor(tab, 2));
    const row = panel.rowsEl.children[0] as HTMLElement;
    row.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));
    expect([panel.rowsEl.children[0] === row, panel.tab.cursor, row.classList.contains('cur')]).toEqual([true, 0, true]);
    row.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    await vi.waitFor(() => expect(panel.loc.path).toEqual(['sub']));
  });
});
