// The hotlist, the folder history and go-to over a fake application context and MemoryFs panels.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MemoryFs } from '../src/fs/memory_fs';
import type { Vfs } from '../src/fs/vfs';
import type { PanelFrame } from '../src/panels/panel_tab';
import { frameLabel } from '../src/pickers/frame_label';
import { Hotlist } from '../src/pickers/hotlist';
import { modalOpen } from '../src/ui/modal';
import { FakeContext, MemorySettings } from './support/fake_context';
import { press, resetPage } from './support/keys';

let ctx: FakeContext;
let fs: MemoryFs;

const labels = () => Array.from(document.querySelectorAll('.pick-row .pick-label'), (e) => e.textContent);

// Starts the row and waits for its dialog; `running` ends with the row.
async function picker(id: string): Promise<{ running: Promise<void> }> {
  const running = ctx.run(id);
  await vi.waitFor(() => expect(document.querySelector('.dialog')).not.toBeNull());
  return { running };
}

beforeEach(async () => {
  resetPage();
  fs = new MemoryFs('drv-C', 'C:');
  await fs.mkdir(['a', 'b', 'c']);
  await fs.mkdir(['x']);
  ctx = new FakeContext();
  await ctx.left.navigation.init(fs, []);
  await ctx.right.navigation.init(fs, []);
});

afterEach(() => {
  expect(modalOpen()).toBe(false);
});

describe('frameLabel', () => {
  const drive = (label: string) => ({ label }) as Vfs;
  const frame = (vfs: Vfs, path: string[], title = ''): PanelFrame => ({ vfs, path, title });
  it.each([
    [[frame(drive('C:'), ['Users', 'ann'])], 'C:/Users/ann'],
    [[frame(drive('C:'), [])], 'C:/'],
    [[frame(drive('Sandbox'), ['a'])], 'Sandbox:/a'],
    [[frame(drive('C:'), ['Users', 'ann']), frame(drive('zip'), ['2024'], 'photos.zip')], 'C:/Users/ann/photos.zip/2024'],
    [[frame(drive('C:'), ['d']), frame(drive('zip'), [], 'z.zip')], 'C:/d/z.zip/'],
  ])('%#', (frames, label) => {
    expect(frameLabel(frames)).toBe(label);
  });
});

describe('the hotlist', () => {
  it('adds a folder once, removes entries and keeps the list in its setting', () => {
    const settings = new MemorySettings();
    const list = new Hotlist(settings);
    expect(list.add('drv-C', 'C:', ['a', 'b'])).toBe(true);
    expect(list.add('drv-C', 'C:', ['a', 'b'])).toBe(false);
    expect(list.add('drv-D', 'D: USB', ['a', 'b'])).toBe(true);
    expect(list.add('drv-C', 'C:', ['a'])).toBe(true);
    expect(list.entries.map((e) => e.label)).toEqual(['C:/a/b', 'D: USB:/a/b', 'C:/a']);
    list.remove(list.entries[1]);
    expect(new Hotlist(settings).entries).toEqual([
      { mount: 'drv-C', path: ['a', 'b'], label: 'C:/a/b' },
      { mount: 'drv-C', path: ['a'], label: 'C:/a' },
    ]);
    settings.set('hotlist', [{ mount: 'drv-C', path: 'not a list', label: 'bad' }, 7]);
    expect(new Hotlist(settings).entries).toEqual([]);
  });

  it('Insert adds the current folder (twice adds it once), Delete removes the highlighted entry', async () => {
    await ctx.left.navigation.goPath(['a', 'b']);
    const { running } = await picker('nav.hotlist');
    press('Insert');
    press('Insert');
    expect(labels()).toEqual(['C:/a/b']);
    await ctx.left.navigation.goPath(['x']);
    press('Insert');
    expect(labels()).toEqual(['C:/a/b', 'C:/x']);
    press('Delete');
    expect(labels()).toEqual(['C:/x']);
    press('Escape');
    await running;
    expect(ctx.settings.get('hotlist', [])).toEqual([{ mount: 'drv-C', path: ['x'], label: 'C:/x' }]);
  });

  it('tells when the drive of an entry is gone', async () => {
    ctx.hotlist.add('drv-Q', 'Q:', ['gone']);
    const { running } = await picker('nav.hotlist');
    press('Enter');
    await running;
    expect(ctx.toasts).toEqual([['That drive is not available any more.', 'error']]);
  });
});

describe('the folder history and go-to', () => {
  it('lists the places newest first; an older choice becomes the newest place', async () => {
    await ctx.run('nav.history');
    expect(ctx.toasts).toEqual([['No history yet.', 'info']]);
    await ctx.left.navigation.goPath(['a']);
    await ctx.left.navigation.goPath(['a', 'b']);
    await ctx.left.navigation.goPath(['x']);
    const { running } = await picker('nav.history');
    expect(labels()).toEqual(['C:/x', 'C:/a/b', 'C:/a']);
    press('ArrowDown');
    press('Enter');
    await running;
    expect(ctx.left.loc.path).toEqual(['a', 'b']);
    expect(ctx.left.tab.hist.map(frameLabel)).toEqual(['C:/a', 'C:/a/b', 'C:/x', 'C:/a/b']);
  });

  it('goes to a typed path whose parts lose their blanks and empty parts, to a file\'s folder onto the file, and fails with a toast', async () => {
    await ctx.left.navigation.goPath(['x']);
    const go = async (typed: string) => {
      const { running } = await picker('nav.goto');
      const input = document.querySelector<HTMLInputElement>('.dialog input')!;
      expect(input.value).toBe('/' + ctx.left.loc.path.join('/'));
      input.value = typed;
      press('Enter');
      await running;
    };
    await go('//a/ b /');
    expect(ctx.left.loc.path).toEqual(['a', 'b']);
    await fs.write(['x', 'note.txt'], new Blob(['n']));
    await go('/x/note.txt');
    expect([ctx.left.loc.path, ctx.left.current()?.name]).toEqual([['x'], 'note.txt']);
    await go('/a/none');
    expect(ctx.left.loc.path).toEqual(['x']);
    expect(ctx.toasts.at(-1)?.[1]).toBe('error');
  });
});
