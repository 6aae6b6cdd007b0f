// The archive commands as the user meets them, over a fake application context whose panels show
// desktop drives (memory folders that the core names "C") and a fake core for the dvx_ commands: the
// pack form and its questions, unpacking, Enter on an archive, copying out of an open archive, and the
// formats box.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DvxFs } from '../src/fs/dvx_fs';
import type { ArchiveIndexEntry } from '../src/fs/dvx_tree';
import { MemoryFs } from '../src/fs/memory_fs';
import type { FsPath } from '../src/fs/vfs';
import type { JobProgress } from '../src/ops/job_context';
import { setBridge } from '../src/shell/bridge';
import { coreFailure } from '../src/shell/core_failure';
import { modalOpen } from '../src/ui/modal';
import { FakeBridge, type FakeHandler } from './support/fake_bridge';
import { FakeContext } from './support/fake_context';
import { makeZip } from './support/zip_fixtures';
import { press, resetPage } from './support/keys';
import { focusName } from '../src/panels/tab_cursor';
import { selectAll, selectPattern } from '../src/panels/tab_marks';

const WRONG = coreFailure('wrongPassword');
const SECRET = 'right one';

let ctx: FakeContext;
let drive: MemoryFs;
let bridge: FakeBridge;

// Each folder listed names its identity, as the core's listing does.
function desktopDrive(): MemoryFs {
  const fs = new MemoryFs('drv-C', 'C:');
  const listFolder = async (path: FsPath) => ({ entries: await fs.list(path), folder: `${path.join('/')} listed` });
  return Object.assign(fs, { native: true as const, drive: 'C', listFolder });
}

async function put(path: string, text = 'x'): Promise<void> {
  await drive.write(path.split('/'), new Blob([text]));
}

function useCore(handlers: Record<string, FakeHandler>): void {
  bridge = new FakeBridge({ fs_cancel: () => null, fs_pause: () => null, ...handlers });
  setBridge(bridge);
}

const argsOf = (command: string) => bridge.calls.filter((c) => c.command === command).map((c) => c.args);

// An archive whose index is `entries`; encrypted ones take only SECRET.
// The fake core's extraction writes every file of the archive and says so in its last figures.
function archiveHandlers(entries: ArchiveIndexEntry[], encrypted = false): Record<string, FakeHandler> {
  const refused = (args: unknown) => encrypted && (args as { password: string | null }).password !== SECRET;
  const filesDone = entries.filter((entry) => !entry.isDir).length;
  return {
    dvx_encrypted: () => encrypted,
    dvx_index: (args) => (refused(args) ? Promise.reject(WRONG) : { entries, encrypted, method: 'store' }),
    dvx_extract: (args) => {
      if (refused(args)) return Promise.reject(WRONG);
      (args as { progress: { onmessage(figures: object): void } }).progress.onmessage({ done: 0, total: 0, phase: 0, filesDone, filesTotal: 0 });
      return null;
    },
  };
}

const topDialog = () => document.querySelector('.overlay:last-child .dialog');
const titleOf = (dialog: Element | null) => dialog?.querySelector('.dlg-title')?.textContent;

// Waits for the dialog with this title to be the topmost one.
async function dialogTitled(title: string): Promise<Element> {
  await vi.waitFor(() => expect(titleOf(topDialog())).toBe(title));
  return topDialog()!;
}

const clickPrimary = (dialog: Element) => dialog.querySelector<HTMLButtonElement>('.btn.primary')!.click();

function fill(dialog: Element, name: string, value: string): void {
  const control = dialog.querySelectorAll<HTMLInputElement | HTMLSelectElement>('input, select')[fieldIndex(dialog, name)];
  control.value = value;
  control.dispatchEvent(new Event('change', { bubbles: true }));
}

// The form's fields in order, by the label text that starts each.
function fieldIndex(dialog: Element, name: string): number {
  const labels = Array.from(dialog.querySelectorAll('.frow .lbl, .row-chk span'), (el) => el.textContent ?? '');
  const at = labels.findIndex((label) => label.startsWith(name));
  if (at < 0) throw new Error(`no field ${name} among ${labels.join(' | ')}`);
  return at;
}

function controls(dialog: Element): (HTMLInputElement | HTMLSelectElement)[] {
  return Array.from(dialog.querySelectorAll<HTMLInputElement | HTMLSelectElement>('input, select'));
}

async function typeIntoPrompt(title: string, text: string, label?: string): Promise<void> {
  const dialog = await dialogTitled(title);
  if (label !== undefined) expect(dialog.querySelector('.lbl')?.textContent).toBe(label);
  dialog.querySelector('input')!.value = text;
  press('Enter');
}

// Every progress record that a job run through `runOp` or `runBg` reports.
function recordProgress(): JobProgress[] {
  const seen: JobProgress[] = [];
  const runBg = ctx.ops.runBg.bind(ctx.ops);
  vi.spyOn(ctx.ops, 'runBg').mockImplementation((verb, body) =>
    runBg(verb, (job) => body({ ...job, progress: (p) => (seen.push(p), job.progress(p)) })),
  );
  return seen;
}

const row = (name: string) => ctx.left.tab.entries.find((e) => e.name === name)!;

beforeEach(async () => {
  resetPage();
  drive = desktopDrive();
  await put('src/report.txt', 'report');
  await put('src/notes.md', 'notes');
  await drive.mkdir(['dst']);
  ctx = new FakeContext();
  await ctx.left.navigation.init(drive, ['src']);
  await ctx.right.navigation.init(drive, ['dst']);
});

afterEach(() => {
  expect(modalOpen()).toBe(false);
  setBridge(undefined);
});

describe('pack', () => {
  it('one file: its base name as .dvx, the stored level, the password twice; the core packs it and skipped items are problems', async () => {
    ctx.settings.set('dvxLevel', '2');
    useCore({
      dvx_create: async () => {
        await put('dst/report.dvx', 'archive');
        return { warnings: [{ kind: 'specialSkipped', name: '/src/report.txt' }] };
      },
    });
    ctx.left.change((tab) => focusName(tab, 'report.txt'));
    const running = ctx.run('pack');
    const form = await dialogTitled('Pack (Alt+F5)');
    expect(form.querySelector('.intro')?.textContent).toBe('Pack 1 item from C:/src\ninto C:/dst');
    expect(controls(form).map((c) => c.value)).toEqual(['report.dvx', 'dvx', '2', '']);
    fill(form, 'Compression', '3');
    fill(form, 'Password', 'long enough');
    const passwordField = controls(form)[3];
    clickPrimary(form);
    await typeIntoPrompt('Password', 'long enough', 'Type the password again:');
    await running;
    expect(argsOf('dvx_create')).toEqual([
      {
        drive: 'C', path: ['dst', 'report.dvx'], root: 1, listed: 'dst listed', sources: [{ drive: 'C', path: ['src', 'report.txt'], root: 1, listed: 'src listed' }],
        level: 3, password: 'long enough', progress: expect.anything(), op: expect.any(Number),
      },
    ]);
    expect([ctx.settings.get('dvxLevel', null), passwordField.value, ctx.right.rowAtCursor()?.name]).toEqual(['3', '', 'report.dvx']);
    const report = await dialogTitled('Packed: 1 problem');
    expect(report.querySelector('.msg p')?.textContent).toBe('"/src/report.txt" is not a regular file (a pipe, socket or device) and was not packed');
    clickPrimary(report);
  });

  it('shows the phase, files and bytes of the core in the job and counts the files it packed', async () => {
    const cells = [
      { done: 0, total: 0, phase: 1, filesDone: 0, filesTotal: 0 },
      { done: 40, total: 100, phase: 2, filesDone: 1, filesTotal: 2 },
      { done: 100, total: 100, phase: 3, filesDone: 2, filesTotal: 2 },
    ];
    let finish!: () => void;
    let channel!: { onmessage(message: unknown): void };
    useCore({
      dvx_create: (args) => {
        channel = (args as { progress: typeof channel }).progress;
        return new Promise((resolve) => (finish = () => resolve(null)));
      },
    });
    const seen = recordProgress();
    ctx.left.change((tab) => selectAll(tab, false));
    const running = ctx.run('pack');
    clickPrimary(await dialogTitled('Pack (Alt+F5)'));
    await vi.waitFor(() => expect(argsOf('dvx_create')).toHaveLength(1));
    for (const cell of cells) channel.onmessage(cell);
    finish();
    await running;
    expect(seen).toEqual([
      { file: 'src.dvx  -  Scanning...', done: 0, total: 0, bytesDone: 0, bytesTotal: 0 },
      { file: 'src.dvx  -  Compressing...', done: 1, total: 2, bytesDone: 40, bytesTotal: 100 },
      { file: 'src.dvx  -  Finishing...', done: 2, total: 2, bytesDone: 100, bytesTotal: 100 },
    ]);
    expect(argsOf('dvx_create')[0]).toMatchObject({ level: 5, password: null });
    expect(ctx.toasts.at(-1)).toEqual(['Packed: 2 items.', 'info']);
  });

  it('switching to zip renames the proposal and disables level and password; the zip engine packs it', async () => {
    ctx.settings.set('dvxLevel', 'fast please');
    useCore({});
    ctx.left.change((tab) => selectAll(tab, false));
    const running = ctx.run('pack');
    const form = await dialogTitled('Pack (Alt+F5)');
    expect(controls(form).map((c) => [c.value, c.disabled])).toEqual([['src.dvx', false], ['dvx', false], ['5', false], ['', false]]);
    fill(form, 'Format', 'zip');
    expect(controls(form).map((c) => [c.value, c.disabled])).toEqual([['src.zip', false], ['zip', false], ['5', true], ['', true]]);
    clickPrimary(form);
    await running;
    expect([await drive.stat(['dst', 'src.zip']).then((e) => e?.isDir), argsOf('dvx_create')]).toEqual([false, []]);
    expect(ctx.toasts.at(-1)).toEqual(['Packed: 2 items.', 'info']);
  });

  it('towards a folder that is no desktop drive only the name is asked, and a typed name gets .zip', async () => {
    const other = new MemoryFs('mem', 'M:');
    await ctx.right.navigation.init(other);
    ctx.left.change((tab) => focusName(tab, 'report.txt'));
    const running = ctx.run('pack');
    const form = await dialogTitled('Pack (Alt+F5)');
    expect(controls(form).map((c) => c.value)).toEqual(['report.zip']);
    fill(form, 'Archive name', ' bundle ');
    clickPrimary(form);
    await running;
    expect((await other.list([])).map((e) => e.name)).toEqual(['bundle.zip']);
  });

  it('a taken name asks "File exists"; Keep both packs into the first free numbered name and puts the cursor on it', async () => {
    await put('dst/report.dvx');
    await put('dst/report (1).dvx');
    useCore({ dvx_create: async (args) => void (await put(`dst/${(args as { path: string[] }).path[1]}`)) });
    ctx.left.change((tab) => focusName(tab, 'report.txt'));
    const running = ctx.run('pack');
    clickPrimary(await dialogTitled('Pack (Alt+F5)'));
    const question = await dialogTitled('File exists');
    expect(question.querySelector('.msg p')?.textContent).toBe('"report.dvx" already exists. Replace it, or keep it and give the new archive a numbered name?');
    expect(Array.from(question.querySelectorAll('.btn'), (b) => [b.textContent, b.className])).toEqual([
      ['Keep both', 'btn primary'], ['Overwrite', 'btn danger'], ['Cancel', 'btn'],
    ]);
    press('b');
    await running;
    expect(argsOf('dvx_create')[0]).toMatchObject({ path: ['dst', 'report (2).dvx'] });
    expect(ctx.right.rowAtCursor()?.name).toBe('report (2).dvx');
  });

  it('says in the form that a password is too short, and keeps the form open with what was typed', async () => {
    useCore({});
    ctx.left.change((tab) => focusName(tab, 'report.txt'));
    const running = ctx.run('pack');
    const form = await dialogTitled('Pack (Alt+F5)');
    fill(form, 'Password', 'short');
    clickPrimary(form);
    const password = controls(form)[fieldIndex(form, 'Password')] as HTMLInputElement;
    expect([topDialog(), form.querySelector('.form-error')?.textContent, password.value]).toEqual([form, 'The password needs at least 8 characters.', 'short']);
    press('Escape');
    await running;
    expect([ctx.toasts, argsOf('dvx_create')]).toEqual([[], []]);
  });

  it('refuses a password confirmed differently before packing', async () => {
    useCore({});
    ctx.left.change((tab) => focusName(tab, 'report.txt'));
    const running = ctx.run('pack');
    const form = await dialogTitled('Pack (Alt+F5)');
    fill(form, 'Password', 'long enough');
    clickPrimary(form);
    await typeIntoPrompt('Password', 'not the same');
    await running;
    expect([ctx.toasts, argsOf('dvx_create'), ctx.settings.get('dvxLevel', null)]).toEqual([[['The passwords do not match.', 'error']], [], null]);
  });
});

describe('unpack', () => {
  it.each([
    ['no archive is marked outside an archive', 'notes.md', 'Select one or more archives first (zip, .dvx).'],
    ['a .dvx is marked and the other panel is no desktop drive', 'a.dvx', '.dvx archives can only be unpacked by the desktop app, onto a real drive.'],
  ])('refuses when %s', async (_, name, problem) => {
    await put('src/a.dvx');
    await ctx.left.navigation.reload();
    await ctx.right.navigation.init(new MemoryFs('mem', 'M:'));
    ctx.left.change((tab) => focusName(tab, name));
    await ctx.run('unpack');
    expect(ctx.toasts).toEqual([[problem, 'error']]);
  });

  it('two .dvx files into sub-folders: no question while no name is taken, progress 0 of 2 then 1 of 2, a wrong password asked again', async () => {
    await put('src/one.DVX');
    await put('src/two.dvx');
    const file = (name: string): ArchiveIndexEntry => ({ name, isDir: false, size: 1, mtime: 0 });
    const encrypted = archiveHandlers([file('a.txt')], true);
    const plain = archiveHandlers([file('b.txt'), file('c.txt')]);
    const byArchive = (command: string) => (args: unknown) =>
      ((args as { path: string[] }).path[1] === 'one.DVX' ? encrypted : plain)[command](args);
    useCore({ dvx_encrypted: byArchive('dvx_encrypted'), dvx_extract: byArchive('dvx_extract') });
    await ctx.left.navigation.reload();
    ctx.left.change((tab) => selectPattern(tab, '*.dvx', true));
    const seen = recordProgress();
    const running = ctx.run('unpack');
    const form = await dialogTitled('Unpack (Alt+F9)');
    expect(form.querySelector('.intro')?.textContent).toBe('Unpack 2 archives\ninto C:/dst');
    expect(controls(form).map((c) => (c as HTMLInputElement).checked)).toEqual([true, true]);
    clickPrimary(form);
    await typeIntoPrompt('Password', 'guess', 'Password of "one.DVX":');
    await typeIntoPrompt('Password', SECRET, 'Wrong password, try again.\nPassword of "one.DVX":');
    await running;
    expect(argsOf('dvx_extract').map((a) => (a as { dp: string[]; overwrite: string; password: string | null }))).toEqual([
      expect.objectContaining({ dp: ['dst', 'one'], overwrite: 'skip', password: 'guess' }),
      expect.objectContaining({ dp: ['dst', 'one'], overwrite: 'skip', password: SECRET }),
      expect.objectContaining({ dp: ['dst', 'two'], overwrite: 'skip', password: null }),
    ]);
    // each archive and its destination named with the folders the panels listed
    const named = ({ path, root, listed, dr, dl }: Record<string, unknown>) => ({ path, root, listed, dr, dl });
    expect(argsOf('dvx_extract').map((a) => named(a as Record<string, unknown>))).toEqual([
      ...Array(2).fill({ path: ['src', 'one.DVX'], root: 1, listed: 'src listed', dr: 1, dl: 'dst listed' }),
      { path: ['src', 'two.dvx'], root: 1, listed: 'src listed', dr: 1, dl: 'dst listed' },
    ]);
    expect(seen.map((p) => [p.file, p.done, p.total])).toEqual([['one.DVX', 0, 2], ['two.dvx', 1, 2]]);
    expect([ctx.toasts.at(-1), ctx.left.tab.sel.size]).toEqual([['Unpacked: 3 items.', 'info'], 0]);
  });

  // The core leaves out the entries whose names are taken when asked to skip them, and names them.
  function takingCore(taken: readonly string[]): void {
    const plain = archiveHandlers([{ name: 'a.txt', isDir: false, size: 1, mtime: 0 }, { name: 'b/c.txt', isDir: false, size: 1, mtime: 0 }]);
    useCore({
      ...plain,
      dvx_extract: (args) => {
        plain.dvx_extract(args);
        const { overwrite, names } = args as { overwrite: string; names: string[] | null };
        const left = overwrite === 'skip' ? taken.filter((name) => names === null || names.includes(name)) : [];
        return left.length === 0 ? null : { warnings: left.map((name) => ({ kind: 'existsSkipped', name })) };
      },
    });
  }

  it.each([
    ['Keep both extracts only the taken ones again, keeping both', 'k', [[null, 'skip'], [['a.txt', 'b/c.txt'], 'rename']], ['Unpacked: 4 items.', 'info']],
    ['Overwrite extracts only the taken ones again over them', 'o', [[null, 'skip'], [['a.txt', 'b/c.txt'], 'overwrite']], ['Unpacked: 4 items.', 'info']],
    ['Skip leaves them', 's', [[null, 'skip']], ['Unpacked: 2 items, 2 skipped.', 'info']],
    ['Esc stops', 'Escape', [[null, 'skip']], ['Unpacking cancelled.', 'info']],
  ])('names found taken are asked about once, after the rest is out: %s', async (_, key, calls, report) => {
    await put('src/one.dvx');
    takingCore(['a.txt', 'b/c.txt']);
    await ctx.left.navigation.reload();
    ctx.left.change((tab) => focusName(tab, 'one.dvx'));
    const running = ctx.run('unpack');
    clickPrimary(await dialogTitled('Unpack (Alt+F9)'));
    const question = await dialogTitled('Existing files');
    expect(question.querySelector('.msg p')?.textContent).toBe('What should happen to files that already exist in the destination?');
    press(key);
    await running;
    expect(argsOf('dvx_extract').map((a) => [(a as { names: string[] | null }).names, (a as { overwrite: string }).overwrite])).toEqual(calls);
    expect(ctx.toasts.at(-1)).toEqual(report);
  });

  it('asks nothing when the form says not to: taken names are kept both, in zips too', async () => {
    await put('src/one.dvx');
    takingCore(['a.txt']);
    await drive.write(['src', 'two.zip'], new Blob([makeZip({ 'z.txt': 'new' }) as BlobPart]));
    await put('dst/z.txt', 'mine');
    await ctx.left.navigation.reload();
    ctx.left.change((tab) => selectPattern(tab, '*.dvx', true));
    ctx.left.change((tab) => selectPattern(tab, '*.zip', true));
    const running = ctx.run('unpack');
    const form = await dialogTitled('Unpack (Alt+F9)');
    for (const box of ['Create a sub-folder', 'Existing files']) (controls(form)[fieldIndex(form, box)] as HTMLInputElement).click();
    clickPrimary(form);
    await running;
    expect(argsOf('dvx_extract').map((a) => (a as { overwrite: string }).overwrite)).toEqual(['rename']);
    const unpacked = (await drive.list(['dst'])).map((entry) => entry.name).sort();
    expect([unpacked, ctx.toasts.at(-1)]).toEqual([['z (1).txt', 'z.txt'], ['Unpacked: 3 items.', 'info']]);
  });

  it('closing the password question counts as a cancel, not as a problem', async () => {
    await put('src/one.dvx');
    useCore(archiveHandlers([], true));
    await ctx.left.navigation.reload();
    ctx.left.change((tab) => focusName(tab, 'one.dvx'));
    const running = ctx.run('unpack');
    clickPrimary(await dialogTitled('Unpack (Alt+F9)'));
    await dialogTitled('Password');
    press('Escape');
    await running;
    expect([ctx.toasts, argsOf('dvx_extract')]).toEqual([[['Unpacking cancelled.', 'info']], []]);
  });
});

describe('an open .dvx archive', () => {
  const entries = [
    { name: 'docs', isDir: true, size: 0, mtime: 0 },
    { name: 'docs/a.txt', isDir: false, size: 3, mtime: 1000 },
    { name: 'docs/deep/b.txt', isDir: false, size: 2, mtime: 0 },
    { name: 'top.txt', isDir: false, size: 3, mtime: 0 },
  ];

  async function openArchive(encrypted = false): Promise<DvxFs> {
    await put('src/pack.dvx');
    await ctx.left.navigation.reload();
    const entering = ctx.left.navigation.enter(row('pack.dvx'));
    if (encrypted) await typeIntoPrompt('Password', SECRET, 'Password of "pack.dvx":');
    await entering;
    expect(ctx.left.tab.frames.map((f) => f.title)).toEqual(['', 'pack.dvx']);
    return ctx.left.loc.vfs as DvxFs;
  }

  it('Enter asks the password and opens the archive as a folder; closing the question leaves the panel where it was', async () => {
    useCore(archiveHandlers(entries, true));
    await put('src/pack.dvx');
    await ctx.left.navigation.reload();
    const entering = ctx.left.navigation.enter(row('pack.dvx'));
    await dialogTitled('Password');
    press('Escape');
    await entering;
    expect([ctx.left.tab.frames.length, ctx.toasts]).toEqual([1, [['Cancelled', 'error']]]);
    const archive = await openArchive(true);
    expect([archive.password, ctx.left.tab.entries.map((e) => e.name)]).toEqual([SECRET, ['..', 'docs', 'top.txt']]);
  });

  it('unpack with nothing marked extracts the whole archive, whichever folder is shown, and counts its files', async () => {
    useCore(archiveHandlers(entries));
    await openArchive();
    await ctx.left.navigation.enter(row('docs'));
    const running = ctx.run('unpack');
    const form = await dialogTitled('Unpack (Alt+F9)');
    expect([form.querySelector('.intro')?.textContent, controls(form).length]).toEqual(['Unpack the open archive "pack.dvx"\ninto C:/dst', 1]);
    clickPrimary(form);
    await running;
    expect(argsOf('dvx_extract')).toEqual([{ drive: 'C', path: ['src', 'pack.dvx'], password: null, dd: 'C', dp: ['dst'], dr: 1, dl: 'dst listed', names: null, strip: '', overwrite: 'skip', op: expect.any(Number), progress: expect.anything() }]);
    expect(ctx.toasts.at(-1)).toEqual(['Unpacked: 3 items.', 'info']);
  });

  it('F5 extracts marked items without a question when none is in the way, and asks once when one is', async () => {
    useCore(archiveHandlers(entries));
    await openArchive();
    await ctx.left.navigation.enter(row('docs'));
    ctx.left.change((tab) => selectAll(tab, false));
    const copying = ctx.run('copy');
    clickPrimary(await dialogTitled('Copy 2 items'));
    await copying;
    expect(argsOf('dvx_extract').at(-1)).toEqual({
      drive: 'C', path: ['src', 'pack.dvx'], password: null, dd: 'C', dp: ['dst'], names: ['docs/deep', 'docs/deep/b.txt', 'docs/a.txt'], strip: 'docs/', overwrite: 'rename', op: expect.any(Number), progress: expect.anything(),
    });
    expect([ctx.toasts.at(-1), ctx.left.tab.sel.size]).toEqual([['Copy: 2 items.', 'info'], 0]);

    await put('dst/a.txt');
    ctx.left.change((tab) => selectAll(tab, false));
    const again = ctx.run('copy');
    clickPrimary(await dialogTitled('Copy 2 items'));
    press('s', {}, (await dialogTitled('Existing files')).querySelector('.btn'));
    await again;
    expect(argsOf('dvx_extract')).toHaveLength(2);
    expect(argsOf('dvx_extract')[1]).toMatchObject({ overwrite: 'skip' });
  });

  it('F6 is refused; a copy under a new name reads the entry through the archive', async () => {
    useCore({ ...archiveHandlers(entries), dvx_read: () => new TextEncoder().encode('top') });
    await openArchive();
    ctx.left.change((tab) => focusName(tab, 'top.txt'));
    const moving = ctx.run('move');
    clickPrimary(await dialogTitled('Move (F6)'));
    await moving;
    expect(ctx.toasts).toEqual([['.dvx archives are read-only here: extract with F5 or Alt+F9, create new ones with Alt+F5.', 'error']]);
    const copying = ctx.run('copy');
    await typeIntoPrompt('Copy (F5)', 'renamed.txt');
    await copying;
    expect([await (await drive.read(['dst', 'renamed.txt'])).text(), argsOf('dvx_extract')]).toEqual(['top', []]);
  });
});

describe('formats', () => {
  it('lists what each archive kind can do under the note on the keys', async () => {
    const showing = ctx.run('formats');
    const box = await dialogTitled('Supported archive formats');
    expect(box.querySelector('.formats p')?.textContent).toBe('Enter opens an archive like a folder. F5 copies out of it, Alt+F9 unpacks, Alt+F5 packs.');
    expect(Array.from(box.querySelectorAll('tr'), (tr) => Array.from(tr.querySelectorAll('td, b, .muted'), (el) => el.textContent))).toEqual([
      ['.dvx', 'Dorvex archivebrowse, view, extract, create (with encryption); desktop app', 'Dorvex archive', 'browse, view, extract, create (with encryption); desktop app'],
      ['.zip', 'Zip archivebrowse, view, extract, create, edit inside', 'Zip archive', 'browse, view, extract, create, edit inside'],
      ['.jar .cbz .epub .apk .xpi .war', 'Zip-based formatsbrowse, view, extract, edit inside', 'Zip-based formats', 'browse, view, extract, edit inside'],
    ]);
    clickPrimary(box);
    await showing;
  });
});
