// Files in and out of the page over MemoryFs panels: imports and their conflicts and cancel, desktop
// drops grouped by folder and hit-tested in physical pixels, downloads, and the sandbox's samples.
import { unzipSync } from 'fflate';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MemoryFs } from '../src/fs/memory_fs';
import type { Mount } from '../src/fs/mounts';
import type { FolderLoc } from '../src/fs/vfs';
import type { ConflictChoice, JobContext } from '../src/ops/job_context';
import { setBridge } from '../src/shell/bridge';
import { importItems, type ImportItem } from '../src/transfers/import_items';
import { dropNative, listenNativeDrops } from '../src/transfers/native_drops';
import { seed } from '../src/transfers/seed';
import { downloadCmd } from '../src/transfers/upload_download';
import { CancelError } from '../src/ui/errors';
import { modalOpen } from '../src/ui/modal';
import { FakeContext } from './support/fake_context';
import { FakeBridge } from './support/fake_bridge';
import { resetPage } from './support/keys';
import { SpyVfs } from './support/spy_vfs';
import { focusName } from '../src/panels/tab_cursor';
import { selectPattern } from '../src/panels/tab_marks';

const drives = vi.hoisted(() => new Map<string, unknown>());
vi.mock('../src/fs/mounts', () => ({
  mountByLetter: (letter: string) => (drives.has(letter.toUpperCase()) ? { id: 'drv-' + letter, letter } : undefined),
  refreshMounts: async () => [],
  openMount: async (mount: Mount) => drives.get(mount.letter),
}));
const downloads = vi.hoisted(() => [] as [Blob, string][]);
vi.mock('../src/ui/file_transfer', () => ({
  download: (data: Blob, name: string) => downloads.push([data, name]),
  pickFile: async () => [],
}));

let fs: MemoryFs;

const file = (name: string, text: string, lastModified = 1_000) => new File([text], name, { lastModified });
const item = (path: string, text = path, lastModified = 1_000): ImportItem => ({ path: path.split('/'), file: file(path.split('/').at(-1)!, text, lastModified) });

async function put(path: string, text = path, mtime = 1_000): Promise<void> {
  await fs.write(path.split('/'), file(path.split('/').at(-1)!, text, mtime));
}

async function read(path: string): Promise<string> {
  return (await fs.read(path.split('/'))).text();
}

function job(answers: ConflictChoice[] = [], cancelled = () => false): JobContext & { asked: string[] } {
  const asked: string[] = [];
  return {
    asked,
    cancelled,
    progress: () => {},
    conflict: async (name) => {
      asked.push(name);
      return answers.shift() ?? 'cancel';
    },
  };
}

beforeEach(() => {
  resetPage();
  fs = new MemoryFs('drv-C', 'C:');
  drives.clear();
  downloads.length = 0;
});

afterEach(() => {
  setBridge(undefined);
  expect(modalOpen()).toBe(false);
});

describe('importItems', () => {
  const to = (): FolderLoc => ({ vfs: fs, path: ['in'] });

  it('writes a dropped folder with its files under their paths, and no empty folders', async () => {
    const result = await importItems(to(), [item('Photos/a.jpg'), item('Photos/trip/b.jpg')], job());
    expect(result).toEqual({ done: 2, skipped: 0, errors: [], cancelled: false });
    expect(await read('in/Photos/trip/b.jpg')).toBe('Photos/trip/b.jpg');
  });

  it('"Older only" writes only newer files and decides every later conflict without asking', async () => {
    await put('in/old.txt', 'was', 1_000);
    await put('in/new.txt', 'was', 9_000);
    await put('in/same.txt', 'was', 5_000);
    const run = job(['older']);
    const result = await importItems(to(), [item('old.txt', 'now', 5_000), item('new.txt', 'now', 5_000), item('same.txt', 'now', 5_000)], run);
    expect(run.asked).toEqual(['old.txt']);
    expect(result).toMatchObject({ done: 1, skipped: 2 });
    expect([await read('in/old.txt'), await read('in/new.txt'), await read('in/same.txt')]).toEqual(['now', 'was', 'was']);
  });

  it('keeps both under a numbered name, stops at "cancel", and reports a failing file by its path', async () => {
    await put('in/a.txt', 'old');
    await put('in/b.txt', 'old');
    const kept = await importItems(to(), [item('a.txt', 'new'), item('b.txt', 'new'), item('c.txt')], job(['rename', 'cancel']));
    expect(kept).toMatchObject({ done: 1, cancelled: true });
    expect(await read('in/a (1).txt')).toBe('new');
    expect((await fs.list(['in'])).map((e) => e.name).sort()).toEqual(['a (1).txt', 'a.txt', 'b.txt']);

    await put('in/dir/x', 'x');
    const failed = await importItems(to(), [item('dir/x/y.txt'), item('d.txt')], job());
    expect(failed.done).toBe(1);
    expect(failed.errors).toHaveLength(1);
    expect(failed.errors[0]).toMatch(/^dir\/x\/y\.txt: /);
  });

  it('a name taken after the import began is asked about, never replaced unasked', async () => {
    for (const [answer, names, kept] of [
      ['skip', ['a.txt'], 'meanwhile'],
      ['rename', ['a (1).txt', 'a.txt'], 'meanwhile'],
      ['overwrite', ['a.txt'], 'new'],
    ] as const) {
      let appeared = false;
      const vfs: SpyVfs = new SpyVfs('spy', 'Spy', {
        // another program makes the file just before the import's write reaches the disk
        write: async (path, data, options) => {
          if (!appeared) await vfs.inner.write(path, file('a.txt', 'meanwhile'));
          appeared = true;
          return vfs.inner.write(path, data, options);
        },
      });
      const run = job([answer]);
      const result = await importItems({ vfs, path: [] }, [item('a.txt', 'new')], run);
      expect(run.asked, answer).toEqual(['a.txt']);
      expect(result, answer).toMatchObject({ done: answer === 'skip' ? 0 : 1, skipped: answer === 'skip' ? 1 : 0, errors: [] });
      expect((await vfs.list([])).map((e) => e.name).sort(), answer).toEqual(names);
      expect(await (await vfs.read(['a.txt'])).text(), answer).toBe(kept);
    }
  });

  it('a cancel during a write leaves that file unwritten, adds no problem, and ends the import', async () => {
    let cancelled = false;
    const vfs: SpyVfs = new SpyVfs('spy', 'Spy', {
      write: async (path, data, options) => {
        if (path.at(-1) === 'big.bin') {
          cancelled = true;
          if (options?.cancelled?.()) throw new CancelError();
        }
        return vfs.inner.write(path, data);
      },
    });
    const result = await importItems({ vfs, path: [] }, [item('a.txt'), item('big.bin'), item('c.txt')], job([], () => cancelled));
    expect(result).toEqual({ done: 1, skipped: 0, errors: [], cancelled: true });
    expect((await vfs.list([])).map((e) => e.name)).toEqual(['a.txt']);
  });
});

describe('drops on the desktop window', () => {
  let ctx: FakeContext;
  let bridge: FakeBridge;
  const located: Record<string, unknown> = {
    '/src/one/a.txt': { drive: 'C', path: ['src', 'one', 'a.txt'] },
    '/src/one/b.txt': { drive: 'C', path: ['src', 'one', 'b.txt'] },
    '/src/one/c.txt': { drive: 'C', path: ['src', 'one', 'c.txt'] },
    '/src/two/d.txt': { drive: 'C', path: ['src', 'two', 'd.txt'] },
    '/media/usb': { drive: 'D', path: [] },
    '/media/gone/e.txt': { drive: 'E', path: ['e.txt'] },
  };

  beforeEach(async () => {
    for (const path of ['src/one/a.txt', 'src/one/b.txt', 'src/one/c.txt', 'src/two/d.txt']) await put(path);
    await fs.mkdir(['target']);
    drives.set('C', fs);
    bridge = new FakeBridge({ fs_locate: (args) => (args as { paths: string[] }).paths.map((p) => located[p] ?? null) });
    setBridge(bridge);
    ctx = new FakeContext();
    await ctx.left.navigation.init(fs, ['target']);
    await ctx.right.navigation.init(fs, []);
  });

  it('copies three files of one folder and one of another as two "Copying" jobs and one report', async () => {
    const runOp = vi.spyOn(ctx.ops, 'runOp');
    await dropNative(ctx, ctx.left, ['/src/one/a.txt', '/src/one/b.txt', '/src/two/d.txt', '/src/one/c.txt']);
    expect(runOp.mock.calls.map((call) => [call[0], call[2]])).toEqual([
      ['Copying', { bg: true }],
      ['Copying', { bg: true }],
    ]);
    expect((await fs.list(['target'])).map((e) => e.name).sort()).toEqual(['a.txt', 'b.txt', 'c.txt', 'd.txt']);
    expect(await fs.stat(['src', 'one', 'a.txt'])).not.toBeNull();
    expect(ctx.toasts).toEqual([['Copied: 4 items.', 'info']]);
  });

  it('a drive root alone cannot be copied; an unknown drive is a problem of the report', async () => {
    await dropNative(ctx, ctx.left, ['/media/usb']);
    expect(ctx.toasts).toEqual([['These items cannot be copied (not on a drive).', 'error']]);
    await dropNative(ctx, ctx.left, ['/media/gone/e.txt', '/src/two/d.txt']);
    await vi.waitFor(() => expect(document.querySelector('.dlg-title')?.textContent).toBe('Copied: 1 problem'));
    expect(document.querySelector('.msg p')?.textContent).toBe('Drive E: is not available.');
    document.querySelector<HTMLButtonElement>('.btn.primary')!.click();
  });

  it('hit-tests the shell position divided by the pixel ratio, highlights that panel, and drops on the active one elsewhere', async () => {
    vi.stubGlobal('devicePixelRatio', 1.5);
    const points: [number, number][] = [];
    let under: Element | null = ctx.right.el;
    document.elementFromPoint = (x: number, y: number) => {
      points.push([x, y]);
      return under;
    };
    await listenNativeDrops(ctx);
    bridge.drop({ type: 'over', position: { x: 900, y: 300 } });
    expect(points).toEqual([[600, 200]]);
    expect([ctx.left.el.classList.contains('drop'), ctx.right.el.classList.contains('drop')]).toEqual([false, true]);
    under = document.body;
    ctx.activate(ctx.left);
    bridge.drop({ type: 'drop', position: { x: 10, y: 10 }, paths: ['/src/two/d.txt'] });
    expect(ctx.right.el.classList.contains('drop')).toBe(false);
    await vi.waitFor(() => expect(ctx.toasts).toEqual([['Copied: 1 item.', 'info']]));
    expect(await fs.stat(['target', 'd.txt'])).not.toBeNull();
    vi.unstubAllGlobals();
  });
});

describe('downloads', () => {
  let ctx: FakeContext;

  beforeEach(async () => {
    await put('dir/one.txt', 'one');
    await put('dir/two.txt', 'two');
    await put('dir/Reports/q1.txt', 'q1');
    ctx = new FakeContext();
    await ctx.left.navigation.init(fs, ['dir']);
  });

  it('gives one file as itself, one folder as <name>.zip and several items as download.zip', async () => {
    ctx.left.change((tab) => focusName(tab, 'one.txt'));
    await downloadCmd(ctx);
    ctx.left.change((tab) => focusName(tab, 'Reports'));
    await downloadCmd(ctx);
    ctx.left.change((tab) => selectPattern(tab, '*.txt', true));
    await downloadCmd(ctx);
    expect(downloads.map(([, name]) => name)).toEqual(['one.txt', 'Reports.zip', 'download.zip']);
    expect(await downloads[0][0].text()).toBe('one');
    const entries = async (blob: Blob) => Object.keys(unzipSync(new Uint8Array(await blob.arrayBuffer()))).sort();
    expect(await entries(downloads[1][0])).toEqual(['Reports/', 'Reports/q1.txt']);
    expect(await entries(downloads[2][0])).toEqual(['one.txt', 'two.txt']);
  });
});

describe('seed', () => {
  it('writes the sample files and an empty Backup folder', async () => {
    await seed(fs);
    const listing = async (path: string[]) => (await fs.list(path)).map((e) => e.name).sort();
    expect(await listing([])).toEqual(['Backup', 'Documents', 'Pictures', 'Projects', 'readme.txt']);
    expect(await listing(['Documents'])).toEqual(['notes.txt', 'todo.md']);
    expect(await listing(['Projects'])).toEqual(['data.csv', 'hello.js']);
    expect(await listing(['Backup'])).toEqual([]);
    expect((await read('readme.txt')).split('\n').slice(0, 2)).toEqual(['Welcome to Quorvastile', '=======================']);
    expect(await read('Documents/notes.txt')).toBe('Shopping list\n- bread\n- olives\n- coffee\n');
    expect(await read('Pictures/logo.svg')).toContain('rx="12" fill="#16303d"');
  });
});
