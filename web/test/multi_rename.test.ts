// The multi-rename tool over MemoryFs folders: renames through temporary names (shifts and swaps),
// temporary names that are taken, a cancelled run and its undo, and the dialog driven as a user does.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { unzipSync } from 'fflate';
import { MemoryFs } from '../src/fs/memory_fs';
import { detachedHome, ZipFs } from '../src/fs/zip_fs';
import type { FolderLoc } from '../src/fs/vfs';
import type { JobContext } from '../src/ops/job_context';
import { openMultiRename, type RenameContext } from '../src/rename/multi_rename_dialog';
import { RenameMemory } from '../src/rename/rename_memory';
import { renameInFolder } from '../src/rename/run_renames';
import { modalOpen } from '../src/ui/modal';
import { FakeContext, MemorySettings } from './support/fake_context';
import { press, resetPage } from './support/keys';
import { selectPattern } from '../src/panels/tab_marks';
import { makeZip } from './support/zip_fixtures';

let fs: MemoryFs;
const dir: FolderLoc = { vfs: null as unknown as MemoryFs, path: ['dir'] };

async function put(name: string, text = name): Promise<void> {
  await fs.write(['dir', name], new Blob([text]));
}

async function contents(): Promise<Record<string, string>> {
  const entries = await fs.list(['dir']);
  const pairs = await Promise.all(entries.map(async (e) => [e.name, await (await fs.read(['dir', e.name])).text()]));
  return Object.fromEntries(pairs.sort(([a], [b]) => (a < b ? -1 : 1)));
}

function job(cancelAfter = Infinity): JobContext & { seen: string[] } {
  const seen: string[] = [];
  return {
    seen,
    cancelled: () => seen.length >= cancelAfter,
    progress: (p) => seen.push(p.file),
    conflict: async () => 'cancel',
  };
}

beforeEach(async () => {
  resetPage();
  fs = new MemoryFs('drv-C', 'C:');
  dir.vfs = fs;
});

afterEach(() => {
  vi.restoreAllMocks();
  expect(modalOpen()).toBe(false);
});

describe('renameInFolder', () => {
  it('shifts 1→2, 2→3, 3→4 and swaps a↔b through temporary names, reporting progress over both phases', async () => {
    for (const name of ['1', '2', '3', 'a', 'b']) await put(name);
    const run = job();
    const pairs = [
      { from: '1', to: '2' },
      { from: '2', to: '3' },
      { from: '3', to: '4' },
      { from: 'a', to: 'b' },
      { from: 'b', to: 'a' },
    ];
    const outcome = await renameInFolder(dir, pairs, run);
    expect(outcome).toEqual({ done: 5, errors: [], renamed: pairs, cancelled: false });
    expect(await contents()).toEqual({ '2': '1', '3': '2', '4': '3', a: 'b', b: 'a' });
    expect(run.seen).toEqual(['1', '2', '3', 'a', 'b', '2', '3', '4', 'b', 'a']);
  });

  it('never writes over an item that already holds a temporary name', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(1_700_000_000_000);
    const taken = `.tbrx-ren-${(1_700_000_000_000).toString(36)}-0`;
    await put('x');
    await put(taken, 'keep me');
    const outcome = await renameInFolder(dir, [{ from: 'x', to: 'y' }], job());
    expect(outcome.done).toBe(1);
    expect(await contents()).toEqual({ [taken]: 'keep me', y: 'x' });
  });

  it('stops between files when cancelled and answers only the pairs it renamed; a missing file is a problem', async () => {
    for (const name of ['a: one', 'b', 'c']) await put(name);
    const outcome = await renameInFolder(
      dir,
      [
        { from: 'gone', to: 'g2' },
        { from: 'a: one', to: 'a2' },
        { from: 'b', to: 'b2' },
        { from: 'c', to: 'c2' },
      ],
      job(2),
    );
    expect(outcome.renamed).toEqual([{ from: 'a: one', to: 'a2' }]);
    expect([outcome.done, outcome.cancelled]).toEqual([1, true]);
    expect(outcome.errors).toHaveLength(1);
    expect(outcome.errors[0]).toMatch(/^gone: /);
    expect(await contents()).toEqual({ a2: 'a: one', b: 'b', c: 'c' });
  });
});

// The dialog's controls, found as a user finds them.
const dlg = () => document.querySelector('.mr-dlg')!;
const field = (i: number) => dlg().querySelectorAll<HTMLInputElement>('.mr-group input[type=text]')[i];
const filesField = () => dlg().querySelector<HTMLInputElement>('.mr-files')!;
const button = (text: string) => Array.from(dlg().querySelectorAll<HTMLButtonElement>('.mr-foot .btn')).find((b) => b.textContent === text)!;
const status = () => dlg().querySelector('.mr-status')!;
const newNames = () => Array.from(dlg().querySelectorAll('.mr-new'), (td) => td.textContent);

function type(input: HTMLInputElement, value: string): void {
  input.value = value;
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

describe('the dialog', () => {
  let ctx: FakeContext;

  beforeEach(async () => {
    for (const name of ['b.jpg', 'a.jpg', 'c.txt', 'keep.png']) await put(name);
    ctx = new FakeContext();
    await ctx.left.navigation.init(fs, ['dir']);
  });

  it('renames the marked files by mask and counter, offers Undo, and undo puts every name back', async () => {
    ctx.left.change((tab) => selectPattern(tab, '*.jpg', true));
    const running = ctx.run('multirename');
    await vi.waitFor(() => expect(dlg()).not.toBeNull());
    expect(document.activeElement).toBe(field(0));
    expect(filesField().value).toBe('');
    type(field(0), 'pic_[C:3]');
    expect(newNames()).toEqual(['pic_001.jpg', 'pic_002.jpg']);
    // the counter follows the names' order, not the order the folder was listed in
    expect(Array.from(dlg().querySelectorAll('tbody tr td:first-child'), (td) => td.textContent)).toEqual(['a', 'b']);
    expect(status().textContent).toBe("2 files will be renamed. Press 'Start!' to rename.");
    expect(button('Undo').disabled).toBe(true);
    press('Enter', {}, field(0));
    await vi.waitFor(() => expect(status().textContent).toBe('2 files renamed. Undo puts the old names back.'));
    expect(status().className).toBe('mr-status good');
    expect(Object.keys(await contents())).toEqual(['c.txt', 'keep.png', 'pic_001.jpg', 'pic_002.jpg']);
    // the files field stays empty and still means the same two files, now under their new names
    expect(Array.from(dlg().querySelectorAll('tbody tr td:first-child'), (td) => td.textContent).sort()).toEqual(['pic_001', 'pic_002']);
    expect(ctx.renames.undo?.pairs.map((p) => p.to).sort()).toEqual(['pic_001.jpg', 'pic_002.jpg']);
    button('Undo').click();
    await vi.waitFor(() => expect(status().textContent).toBe('Undo: 2 files have their old names again.'));
    expect(await contents()).toEqual({ 'a.jpg': 'a.jpg', 'b.jpg': 'b.jpg', 'c.txt': 'c.txt', 'keep.png': 'keep.png' });
    expect([ctx.renames.undo, ctx.settings.get('renameUndo', 'unset')]).toEqual([null, null]);
    press('Escape', {}, field(0));
    await running;
    expect(ctx.settings.get<{ mask: string }>('renameLast', { mask: '' })?.mask).toBe('pic_[C:3]');
    expect(ctx.left.tab.sel.size).toBe(0);
  });

  it('blocks Start while a name cannot be used or the expression does not compile, with the reason in the status', async () => {
    const running = ctx.run('multirename');
    await vi.waitFor(() => expect(dlg()).not.toBeNull());
    // nothing marked: the file under the cursor
    expect([filesField().value, newNames()]).toEqual(['', ['a.jpg']]);
    type(filesField(), '*');
    type(field(0), 'keep');
    type(field(1), 'png');
    expect(status().textContent).toBe('4 names cannot be used (red): fix the mask.');
    expect(dlg().querySelectorAll('tr.err')).toHaveLength(4);
    type(filesField(), '*.jpg');
    expect(status().textContent).toBe('2 names cannot be used (red): fix the mask.');
    type(field(0), '[N]');
    type(field(1), '[E]');
    expect([status().textContent, button('Start!').disabled]).toEqual(['The new names are the same as the old ones.', true]);
    const regexBox = dlg().querySelectorAll<HTMLInputElement>('.mr-flags input')[3];
    regexBox.checked = true;
    regexBox.dispatchEvent(new Event('change', { bubbles: true }));
    type(field(2), '(');
    expect(status().textContent).toMatch(/^Regular expression: /);
    expect(status().className).toBe('mr-status bad');
    expect(button('Start!').disabled).toBe(true);
    type(filesField(), '*.zip');
    type(field(2), '');
    expect(status().textContent).toBe('No file matches.');
    dlg().querySelector<HTMLButtonElement>('.dlg-x')!.click();
    await running;
  });

  it('saves, loads and deletes presets', async () => {
    const running = ctx.run('multirename');
    await vi.waitFor(() => expect(dlg()).not.toBeNull());
    const choice = dlg().querySelector<HTMLSelectElement>('.mr-presets')!;
    const choose = (label: string) => {
      choice.value = Array.from(choice.options).find((o) => o.text === label)!.value;
      choice.dispatchEvent(new Event('change', { bubbles: true }));
    };
    type(field(0), 'x_[N]');
    choose('Save current settings...');
    await vi.waitFor(() => expect(document.querySelectorAll('.overlay')).toHaveLength(2));
    document.querySelector<HTMLInputElement>('.overlay:last-child input')!.value = ' Mine ';
    document.querySelector<HTMLButtonElement>('.overlay:last-child .btn.primary')!.click();
    await vi.waitFor(() => expect(Array.from(choice.options, (o) => o.text)).toEqual(['Load/save settings...', 'Load "Mine"', 'Save current settings...', 'Default settings', 'Delete "Mine"']));
    expect(choice.value).toBe('');
    choose('Default settings');
    await vi.waitFor(() => expect(field(0).value).toBe('[N]'));
    choose('Load "Mine"');
    await vi.waitFor(() => expect(field(0).value).toBe('x_[N]'));
    choose('Delete "Mine"');
    await vi.waitFor(() => expect(choice.options).toHaveLength(3));
    expect(ctx.settings.get('renamePresets', null)).toEqual({});
    button('Close').click();
    await running;
  });
});

describe('undo after a cancelled run', () => {
  it('holds exactly the pairs that were renamed, names with a colon included, and restores them', async () => {
    for (const name of ['a: 1', 'b: 2', 'c', 'd']) await put(name);
    const memory = new RenameMemory(new MemorySettings());
    const entries = async () => (await fs.list(['dir'])).map(({ name, isDir, size, mtime }) => ({ name, isDir, size, mtime }));
    let cancelAfter = 2;
    const tool: RenameContext = {
      entries: await entries(),
      rules: 'linux',
      initial: [],
      folder: 'dir',
      location: 'C:/dir',
      reload: entries,
      rename: (pairs) => renameInFolder(dir, pairs, job(cancelAfter)),
      cancel: () => {},
    };
    const closed = openMultiRename(tool, memory);
    type(field(0), 'n[C]');
    press('Enter', {}, field(0));
    await vi.waitFor(() => expect(status().textContent).toBe('2 files renamed. Undo puts the old names back.'));
    expect(memory.undo).toEqual({ location: 'C:/dir', pairs: [{ from: 'a: 1', to: 'n1' }, { from: 'b: 2', to: 'n2' }] });
    expect(Object.keys(await contents())).toEqual(['c', 'd', 'n1', 'n2']);
    cancelAfter = Infinity;
    button('Undo').click();
    await vi.waitFor(() => expect(status().textContent).toBe('Undo: 2 files have their old names again.'));
    expect(Object.keys(await contents())).toEqual(['a: 1', 'b: 2', 'c', 'd']);
    button('Result list').click();
    await vi.waitFor(() => expect(document.querySelectorAll('.overlay')).toHaveLength(2));
    expect(Array.from(document.querySelectorAll('.overlay:last-child .msg p'), (p) => p.textContent)).toEqual(['n1  ->  a: 1', 'n2  ->  b: 2']);
    document.querySelector<HTMLButtonElement>('.overlay:last-child .btn.primary')!.click();
    button('Close').click();
    await closed;
  });
});

describe('renameInFolder inside a zip', () => {
  async function openZip(files: Record<string, string>): Promise<{ zip: ZipFs; writes: Uint8Array[] }> {
    const writes: Uint8Array[] = [];
    const zip = await ZipFs.open('t', 't.zip', detachedHome(new Blob([makeZip(files) as BlobPart]), async (bytes) => void writes.push(bytes)));
    return { zip, writes };
  }

  it('writes the zip once for the whole run, every entry with its content', async () => {
    const { zip, writes } = await openZip({ '1': 'one', '2': 'two', a: 'A', b: 'B', 'd/x': 'x' });
    const pairs = [
      { from: '1', to: '2' },
      { from: '2', to: '3' },
      { from: 'a', to: 'b' },
      { from: 'b', to: 'a' },
    ];
    expect(await renameInFolder({ vfs: zip, path: [] }, pairs, job())).toEqual({ done: 4, errors: [], renamed: pairs, cancelled: false });
    expect(writes).toHaveLength(1);
    const written = unzipSync(writes[0]!);
    expect(Object.fromEntries(Object.entries(written).map(([name, bytes]) => [name, new TextDecoder().decode(bytes)]))).toEqual({ '2': 'one', '3': 'two', a: 'B', b: 'A', 'd/x': 'x' });
  });

  // after the first file of the first phase, in the second phase, once both phases are done
  it.each([1, 4, 6])('a cancel before the zip is written (after %i steps) writes nothing, every name as it was', async (steps) => {
    const { zip, writes } = await openZip({ a: 'A', b: 'B', c: 'C' });
    const pairs = ['a', 'b', 'c'].map((from) => ({ from, to: from + '2' }));
    const outcome = await renameInFolder({ vfs: zip, path: [] }, pairs, job(steps));
    expect(outcome).toEqual({ done: 0, errors: [], renamed: [], cancelled: true });
    expect(writes).toHaveLength(0);
    expect((await zip.list([])).map((entry) => entry.name)).toEqual(['a', 'b', 'c']);
  });
});
