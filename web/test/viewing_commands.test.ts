// F3, F4 and Enter on a file: the rows over a fake context, and the keys through the application
// over a fake core (one App in this file, so no other key handler is on the document).
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from '../src/app/app';
import { MemoryFs } from '../src/fs/memory_fs';
import { NativeFs } from '../src/fs/native_fs';
import { setBridge } from '../src/shell/bridge';
import { resetSettings } from '../src/ui/settings';
import { viewerOpen } from '../src/viewer/viewer_flag';
import { FakeBridge, listingReply } from './support/fake_bridge';
import { FakeContext } from './support/fake_context';
import { editorText, typeInEditor } from './support/editor_text';
import { press, resetPage } from './support/keys';
import { coreFailure } from '../src/shell/core_failure';
import { focusName } from '../src/panels/tab_cursor';

const content = () => document.querySelector('.v-content')?.textContent ?? null;

let root: HTMLElement;

beforeEach(() => {
  resetSettings();
  root = resetPage();
});

afterEach(() => {
  setBridge(undefined);
});

describe('the application', () => {
  // Every file is reached in the folder the panel listed, by the identity it listed it with (b.txt is a link,
  // read through).
  it('F3 opens the viewer, which keeps the keys from the panels; F4 in it edits; Enter opens a file with its program', async () => {
    const entry = (name: string, isDir = false) => ({ name, isDir, size: isDir ? 0 : 4, mtime: 0, ...(name === 'b.txt' && { link: true }) });
    const named = (args: unknown) => (args as { path: string[] }).path.at(-1)!;
    const opened: unknown[] = [];
    const viewed: unknown[] = [];
    setBridge(new FakeBridge({
      fs_info: () => ({ platform: 'linux', user: 'ann', sep: '/', version: '2.1.0', drives: [{ id: 'C', root: '/', label: '', kind: 'fixed' }], home: { drive: 'C', path: ['ann'] } }),
      fs_list: (args) =>
        named(args) === 'ann' ? { ...listingReply([entry('docs', true), entry('a.txt'), entry('b.txt')]), folder: 'ann listed' } : listingReply([entry('ann', true)]),
      fs_stat: (args) => entry(named(args)),
      fs_read: (args) => {
        viewed.push(args);
        return new TextEncoder().encode(named(args).slice(0, 4));
      },
      sys_open: (args) => void opened.push(args),
    }));
    const app = new App(root);
    await app.start();
    press('ArrowDown');
    press('F3');
    await vi.waitFor(() => expect(content()).toBe('a.tx'));
    press('Tab');
    press('n');
    await vi.waitFor(() => expect(content()).toBe('b.tx'));
    expect([app.active, app.left.rowAtCursor()?.name]).toEqual([app.left, 'a.txt']);
    press('F4');
    await vi.waitFor(() => expect(editorText()).toBe('b.tx'));
    expect(app.left.rowAtCursor()?.name).toBe('b.txt');
    press('Escape');
    press('ArrowUp');
    press('Enter');
    await vi.waitFor(() => expect(root.querySelector('.toast')?.textContent).toBe('Opened a.txt'));
    const listed = { drive: 'C', root: 1, listed: 'ann listed' };
    expect([document.querySelector('.overlay'), viewerOpen(), opened]).toEqual([null, false, [{ ...listed, path: ['ann', 'a.txt'] }]]);
    expect(viewed.slice(0, 2)).toEqual([
      { ...listed, path: ['ann', 'a.txt'], limit: 4194304 },
      { ...listed, path: ['ann', 'b.txt'], link: true, limit: 4194304 },
    ]);
  });
});

describe('rows', () => {
  let ctx: FakeContext;
  let fs: MemoryFs;

  beforeEach(async () => {
    fs = new MemoryFs('drv-C', 'C:');
    for (const name of ['b.txt', 'a.txt', 'c.md']) await fs.write(['docs', name], new Blob([name]));
    await fs.mkdir(['docs', 'sub']);
    ctx = new FakeContext();
    await ctx.left.navigation.init(fs, ['docs']);
    await ctx.right.navigation.init(fs, []);
  });

  it('view shows the file under the cursor among the files of the panel, in its order; F3 on a folder or ".." does nothing', async () => {
    for (const name of ['..', 'sub']) {
      ctx.left.change((tab) => focusName(tab, name));
      await ctx.run('view');
      expect(document.querySelector('.overlay')).toBeNull();
    }
    await ctx.run('sort.ext');
    ctx.left.change((tab) => focusName(tab, 'c.md'));
    const viewing = ctx.run('view');
    await vi.waitFor(() => expect(content()).toBe('c.md'));
    expect(document.querySelector('.v-title')?.textContent).toBe('c.md   (1/3)');
    press('n');
    await vi.waitFor(() => expect(content()).toBe('a.txt'));
    press('e');
    await viewing;
    expect([ctx.left.rowAtCursor()?.name, ctx.executed]).toEqual(['a.txt', ['edit']]);
  });

  it('edit re-lists both panels after a save, and edits nothing on a folder', async () => {
    ctx.left.change((tab) => focusName(tab, 'sub'));
    await ctx.run('edit');
    expect(document.querySelector('.overlay')).toBeNull();
    ctx.left.change((tab) => focusName(tab, 'a.txt'));
    const editing = ctx.run('edit');
    await vi.waitFor(() => expect(editorText()).toBe('a.txt'));
    press('a', { ctrlKey: true });
    typeInEditor('longer text');
    press('s', { ctrlKey: true });
    await vi.waitFor(() => expect(document.querySelector('.v-info')?.textContent).toBe('saved'));
    press('Escape');
    await editing;
    expect(ctx.left.tab.entries.find((e) => e.name === 'a.txt')?.size).toBe(11);
  });

  it('Enter on a file: its program on a desktop drive, an error toast when that fails; inside an archive or off the desktop the viewer', async () => {
    const calls: string[] = [];
    setBridge(new FakeBridge({
      fs_list: () => listingReply([{ name: 'a.txt', isDir: false, size: 1, mtime: 0 }, { name: 'bad.txt', isDir: false, size: 1, mtime: 0 }]),
      sys_open: (args) => {
        const name = (args as { path: string[] }).path.at(-1)!;
        calls.push(name);
        return name === 'bad.txt' ? Promise.reject(coreFailure('cannotOpen', { target: '/bad.txt', reason: { kind: 'programEnded', program: 'xdg-open', status: 3 } })) : null;
      },
    }));
    const drive = new NativeFs('drv-C', 'C:', 'C');
    await ctx.right.navigation.init(drive, []);
    for (const name of ['a.txt', 'bad.txt']) {
      ctx.right.change((tab) => focusName(tab, name));
      await ctx.right.navigation.enter(ctx.right.rowAtCursor()!);
    }
    ctx.left.change((tab) => focusName(tab, 'a.txt'));
    await ctx.left.navigation.enter(ctx.left.rowAtCursor()!);
    await ctx.right.navigation.goFrames([{ vfs: drive, path: [], title: '' }, { vfs: drive, path: [], title: 'x.zip' }]);
    ctx.right.change((tab) => focusName(tab, 'a.txt'));
    await ctx.right.navigation.enter(ctx.right.rowAtCursor()!);
    expect([calls, ctx.toasts, ctx.executed]).toEqual([
      ['a.txt', 'bad.txt'],
      [['Opened a.txt', 'info'], ['Cannot open /bad.txt: xdg-open ended with status 3', 'error']],
      ['view', 'view'],
    ]);
  });
});
