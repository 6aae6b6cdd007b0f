// Search, properties and checksums over a fake application context: the page's own search walk, the
// hand-over to a file system that searches, counts or hashes itself, and the boxes they end in.
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MemoryFs } from '../src/fs/memory_fs';
import type { FsPath, SearchHit, Vfs } from '../src/fs/vfs';
import { searchFiles } from '../src/search/search_files';
import { searchTree } from '../src/search/search_tree';
import { CancelError } from '../src/ui/errors';
import { modalOpen } from '../src/ui/modal';
import { FakeContext } from './support/fake_context';
import { press, resetPage } from './support/keys';
import { focusName } from '../src/panels/tab_cursor';

let ctx: FakeContext;
let fs: MemoryFs;

async function put(path: string, text = 'x'): Promise<void> {
  await fs.write(path.split('/'), new Blob([text]));
}

const dialogTitle = () => document.querySelector('.overlay:last-child .dlg-title')?.textContent;
const propsText = () => document.querySelector('.overlay:last-child pre.props')?.textContent;
const closeBox = () => document.querySelector<HTMLButtonElement>('.overlay:last-child .btn.primary')!.click();

// Starts the row and waits for its first dialog; `running` ends with the row.
async function started(id: string): Promise<{ running: Promise<void> }> {
  const running = ctx.run(id);
  await vi.waitFor(() => expect(document.querySelector('.dialog')).not.toBeNull());
  return { running };
}

async function waitTitle(title: string | RegExp): Promise<void> {
  await vi.waitFor(() => expect(dialogTitle()).toMatch(title));
}

beforeEach(async () => {
  resetPage();
  fs = new MemoryFs('drv-C', 'C:');
  await put('top/b/deep/Note.TXT', 'The Needle is here');
  await put('top/b/other.md', 'needle in markdown');
  await put('top/a/plain.txt', 'nothing');
  await put('top/c.txt', 'c');
  ctx = new FakeContext();
  await ctx.left.navigation.init(fs, ['top']);
  await ctx.right.navigation.init(fs, []);
});

afterEach(() => {
  expect(modalOpen()).toBe(false);
});

describe('searchTree in the page', () => {
  async function walk(vfs: Vfs, test: (name: string) => boolean, needle: string | null, cancelAfter = Infinity) {
    const dirs: string[] = [];
    const hits: string[] = [];
    await searchTree(vfs, ['top'], test, needle, {
      cancelled: () => dirs.length >= cancelAfter,
      onDir: (path) => dirs.push(path.join('/')),
      onHit: (path, isDir) => hits.push(path.join('/') + (isDir ? '/' : '')),
    });
    return { dirs, hits };
  }

  // Every entry below the folder, each folder followed at once by its own contents, in listing order.
  async function listingOrder(path: string[]): Promise<string[]> {
    const out: string[] = [];
    for (const entry of await fs.list(path)) {
      out.push([...path, entry.name].join('/') + (entry.isDir ? '/' : ''));
      if (entry.isDir) out.push(...(await listingOrder([...path, entry.name])));
    }
    return out;
  }

  it('walks depth first in listing order, each folder as soon as it is met; a cancel keeps the hits so far', async () => {
    const expected = await listingOrder(['top']);
    const { dirs, hits } = await walk(fs, () => true, null);
    expect(hits).toEqual(expected);
    expect(dirs).toEqual(['top', ...expected.filter((h) => h.endsWith('/')).map((h) => h.slice(0, -1))]);
    expect(hits.slice(hits.indexOf('top/b/'), hits.indexOf('top/b/') + 4)).toEqual(['top/b/', 'top/b/deep/', 'top/b/deep/Note.TXT', 'top/b/other.md']);
    const cancelled = await walk(fs, () => true, null, 2);
    expect(cancelled.hits).toEqual(expected.slice(0, expected.findIndex((h) => h.endsWith('/')) + 1));
  });

  it('finds text without regard to case, never in folders or in files of 8 MiB and more', async () => {
    expect((await walk(fs, () => true, 'NEEDLE')).hits.sort()).toEqual(['top/b/deep/Note.TXT', 'top/b/other.md']);
    expect((await walk(fs, (name) => name.endsWith('.md'), 'needle')).hits).toEqual(['top/b/other.md']);
    const read: string[] = [];
    const sized: Vfs = {
      ...fs,
      id: 'sized',
      label: 'S:',
      list: async (path: FsPath) =>
        path.length === 1
          ? [
              { name: 'big', isDir: false, size: 8 * 1024 * 1024, mtime: 0 },
              { name: 'fits', isDir: false, size: 8 * 1024 * 1024 - 1, mtime: 0 },
            ]
          : [],
      read: async (path: FsPath) => {
        read.push(path.join('/'));
        return new File(['a needle'], 'x');
      },
    } as Vfs;
    expect((await walk(sized, () => true, 'needle')).hits).toEqual(['top/fits']);
    expect(read).toEqual(['top/fits']);
  });

  // Each row's text in a file, found by the page's walk exactly when grep finds it in the same bytes on disk.
  it('folds case as grep does: every sigma is one letter, and no letter becomes two', async () => {
    const rows: [string, string][] = [
      ['\u039f\u0394\u039f\u03a3\u03a4\u03a1\u03a9\u039c\u0391', '\u03bf\u03b4\u03bf\u03c2'], // ΟΔΟΣΤΡΩΜΑ, οδος
      ['\u039f\u0394\u039f\u03a3\u03a4\u03a1\u03a9\u039c\u0391', '\u039f\u0394\u039f\u03a3'],
      ['\u03bf\u03b4\u03bf\u03c2', '\u03c3'], // σ in οδος
      ['\u03bf\u03b4\u03bf\u03c3', '\u03a3'],
      ['\u039f\u0394\u039f\u03a3\u0391', '\u03bf\u03c2'],
      ['\u03bc', '\u00b5'], // the micro sign
      ['\u00b5', '\u039c'],
      ['\u017ftop', 'STOP'], // the long s
      ['s', '\u017f'],
      ['\u00df', 'ss'],
      ['SS', '\u00df'],
      ['\u0130', 'i'], // the capital dotted I
      ['CAF\u00c9', 'caf\u00e9'],
      ['The LICENSE file', 'license'],
      ['The LICENSE file', 'licence'],
      ['axb', 'a.b'], // the needle is text, not a pattern
      ['[x]', '[X]'],
    ];
    const disk = mkdtempSync(join(tmpdir(), 'qv-fold-'));
    try {
      for (const [i, [text, needle]] of rows.entries()) {
        await put(`top/fold/row${i}`, text);
        writeFileSync(join(disk, `row${i}`), text);
        const grep = spawnSync('grep', ['-Fqi', '-e', needle, join(disk, `row${i}`)], { env: { ...process.env, LC_ALL: 'C.UTF-8' } }).status;
        expect([0, 1]).toContain(grep);
        const { hits } = await walk(fs, (name) => name === `row${i}`, needle);
        expect(hits, `${text} / ${needle}`).toEqual(grep === 0 ? [`top/fold/row${i}`] : []);
      }
    } finally {
      rmSync(disk, { recursive: true });
    }
  });

  it('on a file system that searches itself, hands over the pattern and passes its hits and folders on', async () => {
    const calls: unknown[] = [];
    const searching = {
      ...fs,
      search: async (path: FsPath, pattern: string, needle: string, options: { onDir(dir: string[], hits: number): void }) => {
        calls.push([path, pattern, needle]);
        options.onDir(['top'], 0);
        options.onDir(['top', 'z'], 1);
        return [{ path: ['top', 'z'], isDir: true }];
      },
    } as unknown as Vfs;
    const dirs: string[][] = [];
    const hits: unknown[] = [];
    await searchTree(searching, ['top'], () => false, null, { cancelled: () => false, onDir: (d) => dirs.push(d), onHit: (p, d) => hits.push([p, d]) }, '*.z');
    expect([calls, dirs, hits]).toEqual([[[['top'], '*.z', '']], [['top'], ['top', 'z']], [[['top', 'z'], true]]]);
  });
});

describe('the search command', () => {
  async function search(pattern: string, text: string, form = started('search')): Promise<{ running: Promise<void> }> {
    const opened = await form;
    expect(dialogTitle()).toBe('Search (Alt+F7)');
    const [pat, txt] = document.querySelectorAll<HTMLInputElement>('.dialog input');
    expect(pat.value).toBe('*');
    pat.value = pattern;
    txt.value = text;
    closeBox();
    return opened;
  }

  it('lists hits by name and by content; Enter puts the cursor on the hit in its folder', async () => {
    const { running } = await search('*.txt; *.MD', '');
    await waitTitle('4 results - Enter jumps to it');
    const labels = Array.from(document.querySelectorAll('.pick-label'), (e) => e.textContent);
    expect([...labels].sort()).toEqual(['/top/a/plain.txt', '/top/b/deep/Note.TXT', '/top/b/other.md', '/top/c.txt']);
    document.querySelector<HTMLInputElement>('.pick-in')!.value = 'note';
    document.querySelector('.pick-in')!.dispatchEvent(new Event('input', { bubbles: true }));
    document.querySelector<HTMLElement>('.pick-row')!.click();
    await running;
    expect([ctx.left.loc.path, ctx.left.rowAtCursor()?.name]).toEqual([['top', 'b', 'deep'], 'Note.TXT']);

    await ctx.left.navigation.goPath(['top']);
    const second = await search('*', 'in MARKDOWN');
    await waitTitle('1 result - Enter jumps to it');
    document.querySelector<HTMLElement>('.pick-row')!.click();
    await second.running;
    expect([ctx.left.loc.path, ctx.left.rowAtCursor()?.name]).toEqual([['top', 'b'], 'other.md']);
  });

  it('shows a folder hit in its parent, and says how many folders it searched when nothing is found', async () => {
    const { running } = await search('deep', '');
    await waitTitle('1 result - Enter jumps to it');
    expect(document.querySelector('.pick-label')?.textContent).toBe('/top/b/deep/');
    document.querySelector<HTMLElement>('.pick-row')!.click();
    await running;
    expect([ctx.left.loc.path, ctx.left.rowAtCursor()?.name]).toEqual([['top', 'b'], 'deep']);

    await ctx.left.navigation.goPath(['top']);
    const none = await search('*.none', '');
    await waitTitle('Search');
    expect(document.querySelector('.overlay:last-child .msg')?.textContent).toBe('Nothing found (4 folders searched).');
    closeBox();
    await none.running;
  });

  it('shows the hits the core counted while it searches', async () => {
    let finish = () => {};
    (fs as Vfs).search = async (_path, _pattern, _needle, options) => {
      options.onDir(['top'], 0);
      // a second later, when the progress window is up
      const later = Date.now() + 1000;
      vi.spyOn(Date, 'now').mockReturnValue(later);
      options.onDir(['top', 'b'], 42);
      await new Promise<void>((resolve) => (finish = resolve));
      return [];
    };
    const { running } = await search('*', '');
    await vi.waitFor(() => expect(document.body.textContent).toContain('42 / 42 items'));
    vi.restoreAllMocks();
    finish();
    await waitTitle(/^Search$/);
    closeBox();
    await running;
  });

  it('keeps at most the hit limit', async () => {
    const many: SearchHit[] = Array.from({ length: 8 }, (_, i) => ({ path: ['top', `f${i}`], isDir: false }));
    (fs as Vfs).search = async () => many;
    const running = searchFiles(ctx, 5);
    await vi.waitFor(() => expect(document.querySelector('.dialog')).not.toBeNull());
    await search('*', '', Promise.resolve({ running }));
    await waitTitle('5 results - Enter jumps to it');
    expect(document.querySelectorAll('.pick-row')).toHaveLength(5);
    press('Escape');
    await running;
    expect(ctx.left.loc.path).toEqual(['top']);
  });
});

describe('properties', () => {
  it('of one file: its name, place, type, size and one file', async () => {
    ctx.left.change((tab) => focusName(tab, 'c.txt'));
    const { running } = await started('props');
    await waitTitle('Properties');
    const lines = propsText()!.split('\n');
    expect(lines[0]).toBe('Name:  c.txt');
    expect(lines[1]).toBe('Location:  C:/top');
    expect(lines[2]).toBe('Type:  TXT file');
    expect(lines.slice(-2)).toEqual(['Size:  1 B (1 byte)', 'Contains:  1 file, 0 folders']);
    closeBox();
    await running;
  });

  it('of marked items: walks folders in the page, or takes the file system own count', async () => {
    await ctx.run('select.all');
    const { running } = await started('props');
    await waitTitle('Properties');
    const sizes = 'The Needle is here'.length + 'needle in markdown'.length + 'nothing'.length + 1;
    expect(propsText()!.split('\n')).toEqual([
      '3 items selected in C:/top',
      `Size:  ${sizes} B (${sizes} bytes)`,
      'Contains:  4 files, 3 folders',
    ]);
    closeBox();
    await running;

    (fs as Vfs).du = async () => ({ size: 5000, files: 7, dirs: 2 });
    ctx.left.tab.sel.clear();
    ctx.left.change((tab) => focusName(tab, 'a'));
    const counted = await started('props');
    await waitTitle('Properties');
    const [size, contains] = propsText()!.split('\n').slice(-2);
    expect([size.replace(/\s/gu, ' '), contains]).toEqual(['Size:  4.88 KB (5 000 bytes)', 'Contains:  7 files, 3 folders']);
    closeBox();
    await counted.running;
  });
});

describe('while the file system counts or hashes', () => {
  const shown = (selector: string) => document.querySelector(`.overlay:last-child ${selector}`)?.textContent;

  // The row runs until the test lets the file system answer.
  function heldAnswer<T>(answer: T): { wait: () => Promise<T>; release: () => void } {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    return { wait: () => held.then(() => answer), release };
  }

  it('properties and checksums tell in their window what they measure and how far they got', async () => {
    const count = heldAnswer({ size: 4096, files: 5, dirs: 2 });
    (fs as Vfs).du = async (_path, _cancelled, counted) => {
      counted?.({ size: 2048, files: 3, dirs: 1 });
      return count.wait();
    };
    ctx.left.change((tab) => focusName(tab, 'a'));
    const measuring = ctx.run('props');
    await waitTitle('Measuring');
    // The folder itself is among the folders, as in the box.
    expect([shown('.prog-file'), shown('.prog-info')]).toEqual(['a', '3 files, 2 folders  -  2.00 KB']);
    count.release();
    await waitTitle('Properties');
    expect(propsText()!.split('\n').slice(-1)).toEqual(['Contains:  5 files, 3 folders']);
    closeBox();
    await measuring;

    const digests = heldAnswer({ sha256: 'ab'.repeat(32), sha1: 'cd'.repeat(20), size: 1 });
    (fs as Vfs).hash = async (_path, _cancelled, hashed) => {
      hashed?.(1);
      return digests.wait();
    };
    ctx.left.change((tab) => focusName(tab, 'c.txt'));
    const hashing = ctx.run('hash');
    await waitTitle('Computing checksums');
    expect([shown('.prog-file'), shown('.prog-info')]).toEqual(['c.txt', '0 / 1 items  -  1 / 1 bytes']);
    digests.release();
    await waitTitle('Checksums');
    closeBox();
    await hashing;
  });
});

describe('checksums', () => {
  it('of a file in the browser: SHA-256 and SHA-1 in one column; nothing for a folder', async () => {
    ctx.left.change((tab) => focusName(tab, 'a'));
    await ctx.run('hash');
    ctx.left.change((tab) => focusName(tab, 'c.txt'));
    const { running } = await started('hash');
    await waitTitle('Checksums');
    const sha256 = createHash('sha256').update('c').digest('hex');
    const sha1 = createHash('sha1').update('c').digest('hex');
    expect(propsText()).toBe(`c.txt\n\nSHA-256  ${sha256}\nSHA-1    ${sha1}`);
    closeBox();
    await running;
    expect(ctx.toasts).toEqual([['Computing checksum...', 'info']]);
  });

  it('refuses a file above 1 GiB in the browser', async () => {
    const huge = { size: 1024 * 1024 * 1024 + 1, arrayBuffer: () => Promise.reject(new Error('read')) } as unknown as File;
    (fs as Vfs).read = async () => huge;
    ctx.left.change((tab) => focusName(tab, 'c.txt'));
    await ctx.run('hash');
    expect(ctx.toasts).toEqual([['File is too large to hash in the browser.', 'error']]);
  });

  it('takes the file system own hashes, and a cancel ends without a box', async () => {
    (fs as Vfs).hash = async () => ({ sha256: 'ab'.repeat(32), sha1: 'cd'.repeat(20), size: 1 });
    ctx.left.change((tab) => focusName(tab, 'c.txt'));
    const { running } = await started('hash');
    await waitTitle('Checksums');
    expect(propsText()).toContain(`SHA-1    ${'cd'.repeat(20)}`);
    closeBox();
    await running;
    (fs as Vfs).hash = async () => {
      throw new CancelError();
    };
    await expect(ctx.run('hash')).rejects.toBeInstanceOf(CancelError);
    expect(modalOpen()).toBe(false);
  });
});
