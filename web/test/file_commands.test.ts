// The file command rows over a fake application context and MemoryFs panels: their questions, the
// jobs they start, what lands where, and the reports.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MemoryFs } from '../src/fs/memory_fs';
import type { Vfs } from '../src/fs/vfs';
import { newResult } from '../src/ops/job_context';
import { modalOpen } from '../src/ui/modal';
import { editorText, typeInEditor } from './support/editor_text';
import { FakeContext } from './support/fake_context';
import { press, resetPage } from './support/keys';
import { SpyVfs } from './support/spy_vfs';
import { focusName } from '../src/panels/tab_cursor';
import { selectAll, selectNone, selectPattern } from '../src/panels/tab_marks';

let ctx: FakeContext;
let fs: MemoryFs;

async function put(vfs: Vfs, path: string, text = 'x'): Promise<void> {
  await vfs.write(path.split('/'), new Blob([text]));
}

async function names(vfs: Vfs, path: string[] = []): Promise<string[]> {
  return (await vfs.list(path)).map((e) => e.name).sort();
}

const dialogTitle = () => document.querySelector('.overlay:last-child .dlg-title')?.textContent;
const dialogLines = () => Array.from(document.querySelectorAll('.overlay:last-child .msg p'), (p) => p.textContent);

// Runs the row, answers its dialog with `answer` once it is shown, and waits for the row to end.
async function runAnswering(id: string, answer: (dialog: Element) => void): Promise<void> {
  const running = ctx.run(id);
  await vi.waitFor(() => expect(document.querySelector('.dialog')).not.toBeNull());
  answer(document.querySelector('.dialog')!);
  await running;
}

function typeInto(value: string): (dialog: Element) => void {
  return (dialog) => {
    dialog.querySelector('input')!.value = value;
    press('Enter');
  };
}

// Enter on a focused button is the browser's click, which jsdom does not make from a key.
const confirm = () => document.querySelector<HTMLButtonElement>('.overlay:last-child .btn.primary')!.click();

beforeEach(async () => {
  resetPage();
  fs = new MemoryFs('drv-C', 'C:');
  await put(fs, 'src/a.txt', 'aaa');
  await put(fs, 'src/b.txt', 'bb');
  await put(fs, 'src/dir/inner.txt', 'i');
  await fs.mkdir(['dst']);
  ctx = new FakeContext();
  await ctx.left.navigation.init(fs, ['src']);
  await ctx.right.navigation.init(fs, ['dst']);
});

afterEach(() => {
  expect(modalOpen()).toBe(false);
});

describe('copy and move', () => {
  it('F5 of one item asks for its name with the base selected and copies it as a job titled "Copying"', async () => {
    const runOp = vi.spyOn(ctx.ops, 'runOp');
    ctx.left.change((tab) => focusName(tab, 'a.txt'));
    await runAnswering('copy', (dialog) => {
      const input = dialog.querySelector('input')!;
      expect([dialogTitle(), dialog.querySelector('.lbl')?.textContent]).toEqual(['Copy (F5)', 'Copy "a.txt" to C:/dst as:']);
      expect([input.value, input.selectionStart, input.selectionEnd]).toEqual(['a.txt', 0, 1]);
      typeInto('c.txt')(dialog);
    });
    expect(runOp.mock.calls[0].slice(0, 1).concat(runOp.mock.calls[0][2])).toEqual(['Copying', { bg: true }]);
    expect(await names(fs, ['dst'])).toEqual(['c.txt']);
    expect(await names(fs, ['src'])).toEqual(['a.txt', 'b.txt', 'dir']);
    expect(ctx.toasts.at(-1)).toEqual(['Copy: 1 item.', 'info']);
  });

  it('F6 of marked items confirms "Move 2 items" from and to, unmarks them and moves as "Moving"', async () => {
    const runOp = vi.spyOn(ctx.ops, 'runOp');
    ctx.left.change((tab) => selectPattern(tab, '*.txt', true));
    await runAnswering('move', () => {
      expect([dialogTitle(), dialogLines()]).toEqual(['Move 2 items', ['From: C:/src', 'To: C:/dst']]);
      confirm();
    });
    expect(runOp.mock.calls[0][0]).toBe('Moving');
    expect([await names(fs, ['src']), await names(fs, ['dst']), [...ctx.left.tab.sel]]).toEqual([['dir'], ['a.txt', 'b.txt'], []]);
    expect(ctx.toasts.at(-1)).toEqual(['Move: 2 items.', 'info']);
  });

  it.each([
    ['the file that followed it', 'a.txt', 'b.txt'],
    ['the one before it when it was the last', 'b.txt', 'a.txt'],
  ])('F6 of the file under the cursor leaves the cursor on %s', async (_, moved, after) => {
    ctx.left.change((tab) => focusName(tab, moved));
    await runAnswering('move', typeInto(moved));
    expect([await names(fs, ['dst']), ctx.left.rowAtCursor()?.name]).toEqual([[moved], after]);
  });

  it('a move that fails keeps the marks it was given', async () => {
    await ctx.right.navigation.goPath(['src', 'dir']);
    ctx.left.change((tab) => selectAll(tab, false));
    await runAnswering('move', confirm);
    await vi.waitFor(() => expect(dialogTitle()).toBe('Move: 1 problem'));
    confirm();
    expect([await names(fs, ['src']), [...ctx.left.tab.sel].sort()]).toEqual([['a.txt', 'b.txt', 'dir'], ['a.txt', 'b.txt', 'dir']]);
  });

  it('says there is nothing to copy or move on the ".." row', async () => {
    ctx.left.change((tab) => focusName(tab, '..'));
    await ctx.run('copy');
    await ctx.run('move');
    expect(ctx.toasts).toEqual([['Nothing to copy.', 'info'], ['Nothing to move.', 'info']]);
  });

  it('Shift+F5 refuses the same name and bad names, and copies under a new one', async () => {
    ctx.left.change((tab) => focusName(tab, 'b.txt'));
    await runAnswering('copySame', (dialog) => {
      expect(dialogTitle()).toBe('Copy (same folder)');
      typeInto(' b.txt ')(dialog);
    });
    await runAnswering('copySame', typeInto('x/y'));
    expect(ctx.toasts).toEqual([['Choose a different name.', 'error'], ['Names cannot contain /.', 'error']]);
    await runAnswering('copySame', typeInto('b2.txt'));
    expect(await fs.read(['src', 'b2.txt']).then((f) => f.text())).toBe('bb');
  });

  it('marked items copied within their own folder end in the identical-folders problem', async () => {
    ctx.activate(ctx.left);
    ctx.left.change((tab) => selectAll(tab, false));
    await runAnswering('copySame', confirm);
    await vi.waitFor(() => expect(dialogTitle()).toBe('Copy: 1 problem'));
    expect(dialogLines()).toEqual(['Source and destination folders are identical.']);
    confirm();
  });

  it('the clipboard: a copied clip pastes again and again, a cut one once', async () => {
    ctx.left.change((tab) => focusName(tab, 'a.txt'));
    await ctx.run('clip.copy');
    ctx.activate(ctx.right);
    await ctx.run('clip.paste');
    await runAnswering('clip.paste', () => {
      expect(dialogTitle()).toBe('File exists');
      press('s');
    });
    expect(ctx.toasts.slice(0, 3)).toEqual([['1 item copied to clipboard.', 'info'], ['Copied: 1 item.', 'info'], ['Copied: 0 items, 1 skipped.', 'info']]);
    ctx.activate(ctx.left);
    ctx.left.change((tab) => selectPattern(tab, '*', true));
    await ctx.run('clip.cut');
    await ctx.right.navigation.init(new MemoryFs('other', 'O:'));
    ctx.activate(ctx.right);
    await ctx.run('clip.paste');
    await ctx.run('clip.paste');
    expect(ctx.toasts.slice(3)).toEqual([['3 items cut.', 'info'], ['Moved: 3 items.', 'info'], ['Clipboard is empty.', 'info']]);
    expect(await names(fs, ['src'])).toEqual([]);
  });
});

describe('delete', () => {
  it('seven marked items list six names and one more; without a recycle bin it is permanent', async () => {
    for (let i = 1; i <= 5; i++) await put(fs, `src/n${i}`);
    await ctx.left.navigation.reload();
    ctx.left.change((tab) => selectAll(tab, false));
    await runAnswering('delete', () => {
      expect(dialogTitle()).toBe('Delete permanently');
      expect(dialogLines()).toEqual([
        'Delete 8 items from C:/src?', '  dir', '  a.txt', '  b.txt', '  n1', '  n2', '  n3', '  ... and 2 more', 'Items are deleted permanently.',
      ]);
      expect(document.querySelector('.dlg-btns .btn')?.className).toBe('btn primary danger');
      confirm();
    });
    expect(await names(fs, ['src'])).toEqual([]);
    expect(ctx.toasts.at(-1)).toEqual(['Deleted: 8 items.', 'info']);
  });

  it('a desktop drive takes F8 to the recycle bin and Shift+F8 past it', async () => {
    const drive = new SpyVfs('drv-D', 'D:');
    const removed: unknown[] = [];
    Object.assign(drive, { native: true, remove: async (_path: string[], options: unknown) => void removed.push(options) });
    await put(drive.inner, 'f');
    await ctx.left.navigation.init(drive);
    await runAnswering('delete', () => {
      expect([dialogTitle(), dialogLines()]).toEqual(['Delete', ['Delete 1 item from D:/?', '  f', 'Items go to the recycle bin (Shift+Delete deletes permanently).']]);
      confirm();
    });
    await runAnswering('delete.perm', confirm);
    expect(removed).toEqual([{ trash: true }, { trash: false }]);
    expect(ctx.toasts).toEqual([['Moved to recycle bin: 1 item.', 'info'], ['Deleted: 1 item.', 'info']]);
  });

  it('inside an archive the last line is empty; declining deletes nothing', async () => {
    const inner = new MemoryFs('zip', 'z.zip');
    await put(inner, 'e');
    await ctx.left.navigation.goFrames([{ vfs: fs, path: ['src'], title: '' }, { vfs: inner, path: [], title: 'z.zip' }]);
    await runAnswering('delete', () => {
      expect(dialogLines()).toEqual(['Delete 1 item from C:/src/z.zip?', '  e', '']);
      press('Escape');
    });
    expect(await names(inner)).toEqual(['e']);
  });
});

describe('report', () => {
  it('lists fourteen of twenty problems and the rest as a count; problems win over a cancel', async () => {
    const errors = Array.from({ length: 20 }, (_, i) => `e${i}`);
    ctx.ops.report('Copy', { ...newResult(), errors, cancelled: true });
    expect(dialogTitle()).toBe('Copy: 20 problems');
    expect(dialogLines()).toEqual([...errors.slice(0, 14), '... and 6 more']);
    confirm();
    ctx.ops.report('Deleted', { ...newResult(), cancelled: true });
    ctx.ops.report('Rename', { ...newResult(), errors: ['x'] });
    expect(dialogTitle()).toBe('Rename: 1 problem');
    confirm();
    expect(ctx.toasts).toEqual([['Deleting cancelled.', 'info']]);
  });
});

describe('new folder and rename', () => {
  it('F7 makes a chain of folders in one call and puts the cursor on the first', async () => {
    await runAnswering('mkdir', (dialog) => {
      expect([dialogTitle(), dialog.querySelector('.lbl')?.textContent]).toEqual(['New folder', 'Folder name (use / to create nested folders):']);
      typeInto('a/ b //c')(dialog);
    });
    expect(await names(fs, ['src', 'a', 'b'])).toEqual(['c']);
    expect(ctx.left.rowAtCursor()?.name).toBe('a');
    await runAnswering('mkdir', typeInto('ok/..'));
    expect(ctx.toasts).toEqual([['Invalid name.', 'error']]);
    expect(await names(fs, ['src'])).not.toContain('ok');
  });

  it('a case-only rename is one direct rename', async () => {
    const drive = new SpyVfs('drv-D', 'D:');
    await put(drive.inner, 'Readme.txt');
    await ctx.left.navigation.init(drive);
    drive.calls.length = 0;
    await runAnswering('rename', (dialog) => {
      expect(dialog.querySelector('.lbl')?.textContent).toBe('Rename "Readme.txt" to:');
      typeInto('README.TXT')(dialog);
    });
    expect(drive.calls.filter((c) => c !== 'list')).toEqual(['rename']);
    expect([await names(drive), ctx.left.rowAtCursor()?.name]).toEqual([['README.TXT'], 'README.TXT']);
  });

  it('a case-only rename onto another entry of exactly that name is refused', async () => {
    await put(fs, 'src/A.TXT', 'other');
    await ctx.left.navigation.reload();
    ctx.left.change((tab) => focusName(tab, 'a.txt'));
    await runAnswering('rename', typeInto('A.TXT'));
    expect(ctx.toasts).toEqual([['"A.TXT" already exists.', 'error']]);
    expect(await fs.read(['src', 'A.TXT']).then((f) => f.text())).toBe('other');
  });

  it('a rename onto a taken name is refused; to a free one it is a modal "Renaming" move', async () => {
    const runOp = vi.spyOn(ctx.ops, 'runOp');
    ctx.left.change((tab) => focusName(tab, 'a.txt'));
    await runAnswering('rename', typeInto('b.txt'));
    expect(ctx.toasts).toEqual([['"b.txt" already exists.', 'error']]);
    await runAnswering('rename', typeInto('z.txt'));
    expect(runOp.mock.calls.map((c) => [c[0], c[2]])).toEqual([['Renaming', undefined]]);
    expect([await names(fs, ['src']), ctx.left.rowAtCursor()?.name]).toEqual([['b.txt', 'dir', 'z.txt'], 'z.txt']);
  });
});

describe('new file', () => {
  it('Shift+F4 opens the editor on a new name; saving creates the file and the cursor lands on it', async () => {
    const running = ctx.run('newfile');
    await vi.waitFor(() => expect(document.querySelector('.dialog')).not.toBeNull());
    expect([dialogTitle(), document.querySelector('.lbl')?.textContent, document.querySelector('.dlg-btns .btn')?.textContent]).toEqual(['New file', 'File name:', 'Edit']);
    typeInto(' notes.txt ')(document.querySelector('.dialog')!);
    await vi.waitFor(() => expect(editorText()).toBe(''));
    typeInEditor('hello');
    press('s', { ctrlKey: true });
    await vi.waitFor(async () => expect(await fs.stat(['src', 'notes.txt'])).not.toBeNull());
    press('Escape');
    await running;
    expect([await fs.read(['src', 'notes.txt']).then((f) => f.text()), ctx.left.rowAtCursor()?.name]).toEqual(['hello', 'notes.txt']);
  });

  it('an existing name opens that file; a bad name is refused', async () => {
    const running = ctx.run('newfile');
    await vi.waitFor(() => expect(document.querySelector('.dialog')).not.toBeNull());
    typeInto('b.txt')(document.querySelector('.dialog')!);
    await vi.waitFor(() => expect(editorText()).toBe('bb'));
    press('Escape');
    await running;
    await runAnswering('newfile', typeInto('a/b'));
    expect(ctx.toasts).toEqual([['Names cannot contain /.', 'error']]);
  });
});

describe('marks and sizes', () => {
  // What the left panel draws, as the user sees it: the cursor's row, the marked rows, the folder's
  // size cell and the status line.
  function drawn() {
    const rows = [...ctx.left.rowsEl.querySelectorAll('.row')];
    const named = (cls: string) => rows.filter((row) => row.classList.contains(cls)).map((row) => row.querySelector('.nm')?.textContent);
    const dir = rows.find((row) => row.querySelector('.nm')?.textContent === 'dir');
    return {
      cursor: named('cur'),
      marked: named('sel'),
      dirSize: dir?.querySelector('.c-size')?.textContent,
      status: [ctx.left.statusMain.textContent, ctx.left.statusQuick.textContent],
    };
  }

  const unmarked = ['2 files (5 B), 1 folder', ''];

  it.each([
    ['select.toggle', { cursor: ['a.txt'], marked: ['dir'], dirSize: '‹dir›', status: ['0 B marked in 0 files, 1 folder', ''] }],
    ['select.all', { cursor: ['dir'], marked: ['dir', 'a.txt', 'b.txt'], dirSize: '‹dir›', status: ['5 B marked in 2 files, 1 folder', ''] }],
    ['select.files', { cursor: ['dir'], marked: ['a.txt', 'b.txt'], dirSize: '‹dir›', status: ['5 B marked in 2 files, 0 folders', ''] }],
    ['cursor.end', { cursor: ['b.txt'], marked: [], dirSize: '‹dir›', status: unmarked }],
    ['view', { cursor: ['dir'], marked: [], dirSize: '1 B', status: unmarked }],
  ])('what %s changes in the tab is drawn without the row drawing it', async (id, expected) => {
    await ctx.run(id);
    await vi.waitFor(() => expect(drawn()).toEqual(expected));
  });

  it('a mark, the type-ahead text and a folder size computed after a move show in the drawn rows', async () => {
    await ctx.run('select.space');
    await vi.waitFor(() => expect(drawn()).toEqual({ cursor: ['a.txt'], marked: ['dir'], dirSize: '1 B', status: ['1 B marked in 0 files, 1 folder', ''] }));
    await ctx.run('quick.toggle');
    ctx.typeAhead.type(ctx.left, 'b');
    expect(drawn()).toEqual({ cursor: ['b.txt'], marked: ['dir'], dirSize: '1 B', status: ['1 B marked in 0 files, 1 folder', 'search: b'] });
    await ctx.run('esc');
    await ctx.run('esc');
    expect(drawn()).toEqual({ cursor: ['b.txt'], marked: [], dirSize: '1 B', status: unmarked });
  });

  it('Num+ and Num- mark and unmark by wildcard; Space marks a folder and computes its size', async () => {
    await runAnswering('select.group', (dialog) => {
      expect([dialogTitle(), dialog.querySelector('input')?.value]).toEqual(['Select group', '*']);
      typeInto('*.TXT; d*')(dialog);
    });
    expect([...ctx.left.tab.sel].sort()).toEqual(['a.txt', 'b.txt', 'dir']);
    await runAnswering('select.ungroup', typeInto('a?txt'));
    expect([...ctx.left.tab.sel].sort()).toEqual(['b.txt', 'dir']);
    ctx.left.change(selectNone);
    ctx.left.change((tab) => focusName(tab, 'dir'));
    await ctx.run('select.space');
    await vi.waitFor(() => expect(ctx.left.tab.dirSizes.get('dir')).toBe(1));
    expect([...ctx.left.tab.sel]).toEqual(['dir']);
  });

  it('F3 on a folder computes its size', async () => {
    ctx.left.change((tab) => focusName(tab, 'dir'));
    await ctx.run('view');
    expect(ctx.left.tab.dirSizes.get('dir')).toBe(1);
  });

  it('dir.sizes computes every folder of the listing', async () => {
    await put(fs, 'src/more/x', '12345');
    await ctx.left.navigation.reload();
    await ctx.run('dir.sizes');
    expect([...ctx.left.tab.dirSizes].sort()).toEqual([['dir', 1], ['more', 5]]);
  });
});
