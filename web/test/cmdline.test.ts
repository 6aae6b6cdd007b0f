// The command line over a fake application context and a MemoryFs panel: the line and its keys, the
// history, the built-in commands with their texts, programs, inserted names and pasted text.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { onPaste } from '../src/cmdline/paste';
import { MemoryFs } from '../src/fs/memory_fs';
import { NativeFs } from '../src/fs/native_fs';
import { setBridge, type Channel } from '../src/shell/bridge';
import { coreFailure } from '../src/shell/core_failure';
import type { FsPath, Vfs } from '../src/fs/vfs';
import { modalOpen } from '../src/ui/modal';
import { FakeBridge } from './support/fake_bridge';
import { FakeContext } from './support/fake_context';
import { press, resetPage } from './support/keys';
import { focusName } from '../src/panels/tab_cursor';

let ctx: FakeContext;
let fs: MemoryFs;

async function put(path: string, text = 'x'): Promise<void> {
  await fs.write(path.split('/'), new Blob([text]));
}

async function names(path: string[] = ['src']): Promise<string[]> {
  return (await fs.list(path)).map((e) => e.name).sort();
}

const errors = () => ctx.toasts.filter(([, kind]) => kind === 'error').map(([text]) => text);
const cursorName = () => ctx.left.rowAtCursor()?.name;
// The lines of the report box that is open, its title first; the box is closed.
function reportLines(): string[] {
  const lines = [document.querySelector('.overlay:last-child .dlg-title')?.textContent ?? '', ...Array.from(document.querySelectorAll('.overlay:last-child .msg p'), (p) => p.textContent ?? '')];
  document.querySelector<HTMLButtonElement>('.overlay:last-child .btn.primary')?.click();
  return lines;
}
const confirm = () => document.querySelector<HTMLButtonElement>('.overlay:last-child .btn.primary')!.click();

// Types the line and runs it as Enter does.
async function submit(line: string): Promise<void> {
  ctx.cmdline.set(line);
  await ctx.run('nav.open');
}

// Runs a line that asks a question, answers it with `answer` and waits for the line to end.
async function submitAnswering(line: string, answer: () => void): Promise<string[]> {
  ctx.cmdline.set(line);
  const running = ctx.run('nav.open');
  await vi.waitFor(() => expect(document.querySelector('.dialog')).not.toBeNull());
  const lines = Array.from(document.querySelectorAll('.overlay:last-child .msg p'), (p) => p.textContent ?? '');
  answer();
  await running;
  return lines;
}

beforeEach(async () => {
  resetPage();
  fs = new MemoryFs('drv-C', 'C:');
  await put('src/a.txt', 'aaa');
  await put('src/b.txt', 'bb');
  await put('src/x.tmp');
  await put('src/y.tmp');
  await put('src/keep.tmp/inner.txt');
  await put('src/my file.txt', 'blank');
  await fs.mkdir(['dst']);
  ctx = new FakeContext();
  await ctx.left.navigation.init(fs, ['src']);
  await ctx.right.navigation.init(fs, ['dst']);
});

afterEach(() => {
  setBridge(undefined);
  expect(modalOpen()).toBe(false);
});

describe('the line', () => {
  it('draws the prompt, takes blanks and Backspace while it holds text, and Esc clears it first', async () => {
    ctx.cmdline.update();
    const prompt = () => ctx.cmdline.el.querySelector('.cmd-prompt')?.textContent;
    expect([prompt(), ctx.cmdline.el.classList.contains('empty')]).toEqual(['C:/src> ', true]);
    ctx.cmdline.append('ls');
    await ctx.run('select.space');
    ctx.cmdline.append('x😀');
    await ctx.run('nav.up');
    expect([ctx.cmdline.text, ctx.cmdline.el.querySelector('.cmd-text')?.textContent]).toEqual(['ls x', 'ls x']);
    expect([ctx.left.loc.path, ctx.left.tab.sel.size]).toEqual([['src'], 0]);
    await ctx.run('select.all');
    await ctx.run('esc');
    expect([ctx.cmdline.text, ctx.left.tab.sel.size]).toEqual(['', 6]);
    await ctx.run('esc');
    expect(ctx.left.tab.sel.size).toBe(0);
    await ctx.run('quick.toggle');
    expect([prompt(), ctx.cmdline.el.classList.contains('quick')]).toEqual(['search> ', true]);
  });

  it('keeps 60 distinct lines, newest last, stored before each runs, failing ones too', async () => {
    for (let i = 0; i < 62; i++) ctx.cmdline.remember(`line ${i}`);
    await submit('cd nowhere');
    await submit('  line 5  ');
    expect(ctx.cmdline.history).toHaveLength(60);
    expect(ctx.cmdline.history.slice(0, 2)).toEqual(['line 3', 'line 4']);
    expect(ctx.cmdline.history.slice(-2)).toEqual(['cd nowhere', 'line 5']);
    expect(ctx.settings.get('cmdHistory', [])).toEqual(ctx.cmdline.history);
    expect(errors()[0]).toBe('The system cannot find the path specified.');
    expect(ctx.cmdline.text).toBe('');
  });

  it('offers the history newest first with Ctrl+E; the choice replaces the line', async () => {
    await ctx.run('cmd.history');
    expect(ctx.toasts.at(-1)).toEqual(['No commands yet.', 'info']);
    ctx.cmdline.remember('first');
    ctx.cmdline.remember('second');
    ctx.cmdline.set('typed');
    const running = ctx.run('cmd.history');
    await vi.waitFor(() => expect(document.querySelectorAll('.pick-row')).toHaveLength(2));
    expect(Array.from(document.querySelectorAll('.pick-label'), (e) => e.textContent)).toEqual(['second', 'first']);
    press('Enter');
    await running;
    expect(ctx.cmdline.text).toBe('second');
  });

  it('inserts the name under the cursor quoted for the shell, and pastes only a first line', async () => {
    ctx.left.change((tab) => focusName(tab, 'my file.txt'));
    await ctx.run('cmd.insertName');
    ctx.left.change((tab) => focusName(tab, 'a.txt'));
    await ctx.run('cmd.insertName');
    expect(ctx.cmdline.text).toBe("'my file.txt' a.txt ");
    ctx.cmdline.set('echo ');
    const paste = (text: string) => {
      const event = new Event('paste', { cancelable: true }) as ClipboardEvent;
      Object.defineProperty(event, 'clipboardData', { value: { getData: () => text } });
      onPaste(ctx, event);
      return event.defaultPrevented;
    };
    expect(paste('one\r\ntwo\nthree')).toBe(true);
    expect(paste('')).toBe(false);
    expect(ctx.cmdline.text).toBe('echo one');
  });
});

describe('built-in commands', () => {
  it.each([
    ['md', 'md <folder>'],
    ['touch', 'touch <file>'],
    ['DEL', 'del <name or pattern>'],
    ['rd', 'rd <name or pattern>'],
    ['ren a.txt', 'ren <source> <destination>'],
    ['copy', 'copy <source> <destination>'],
    ['ren a.txt b.txt c', 'ren <name> <new name>'],
    ['ren a.txt sub/c', 'ren <name> <new name>'],
    ['edit ""', 'edit <file>'],
  ])('%j gives its usage', async (line, usage) => {
    await submit(line);
    expect(errors()).toEqual([`The syntax of the command is incorrect. Usage: ${usage}`]);
  });

  it.each([
    ['del *.none', 'The system cannot find the file specified.'],
    ['type *.none', 'The system cannot find the file specified.'],
    ['ren a.txt b.txt', '"b.txt" already exists.'],
    ['md ok/..', 'Invalid name.'],
    ['touch ..', 'Invalid name.'],
    // every operand is checked before any is made
    ['md ok bad/..', 'Invalid name.'],
    ['touch ok.txt ..', 'Invalid name.'],
    ['copy a.txt no/such', 'The system cannot find the path specified.'],
    ['copy a.txt b.txt dst2', 'The system cannot find the path specified.'],
    ['cd no/such', 'The system cannot find the path specified.'],
    ['frobnicate --all', "'frobnicate' is not recognized as a command. Type help for the list. (Programs can only be run by the desktop app.)"],
    // a built-in word followed by shell syntax is a line for the shell, which a file system without programs refuses whole
    ['touch a1.txt; touch b1.txt', "'touch a1.txt; touch b1.txt' is not recognized as a command. Type help for the list. (Programs can only be run by the desktop app.)"],
  ])('%j fails with its text and changes nothing', async (line, message) => {
    const before = await names();
    await submit(line);
    expect(errors()).toEqual([message]);
    expect(await names()).toEqual(before);
    expect(ctx.left.loc.path).toEqual(['src']);
  });

  it('md creates every level of each operand and puts the cursor on the first; touch makes each missing file empty and leaves an existing one', async () => {
    await submit('mkdir -p new/deep/deeper "with blank" x1');
    expect(await Promise.all([['new', 'deep', 'deeper'], ['with blank'], ['x1']].map(async (path) => (await fs.stat(['src', ...path]))?.isDir))).toEqual([true, true, true]);
    expect(cursorName()).toBe('new');
    const before = await fs.stat(['src', 'a.txt']);
    await submit('touch fresh.txt a.txt other.txt');
    expect(await fs.stat(['src', 'a.txt'])).toEqual(before);
    expect([(await fs.stat(['src', 'fresh.txt']))?.size, (await fs.stat(['src', 'other.txt']))?.size]).toEqual([0, 0]);
    expect(cursorName()).toBe('fresh.txt');
    expect(errors()).toEqual([]);
  });

  it('del asks once, listing the files it deletes, and names in its report the folder it leaves', async () => {
    const lines = await submitAnswering('del *.tmp "my file.txt"', confirm);
    expect(lines).toEqual(['Delete 3 items from C:/src?', '  x.tmp', '  y.tmp', '  my file.txt']);
    expect(reportLines()).toEqual(['Deleted: 1 problem', '"keep.tmp" is a folder']);
    expect(await names()).toEqual(['a.txt', 'b.txt', 'keep.tmp']);
    expect(errors()).toEqual([]);
  });

  it('rd removes only empty folders: a file or a folder with something in it is named and stays', async () => {
    await fs.mkdir(['src', 'empty']);
    await submit('rd keep.tmp a.txt');
    expect(errors()).toEqual(['keep.tmp: The folder is not empty\n"a.txt" is a file, not a folder']);
    const lines = await submitAnswering('rmdir * sub/..', confirm);
    expect(lines).toEqual(['Delete 1 item from C:/src?', '  empty']);
    expect(reportLines()).toEqual([
      'Deleted: 7 problems',
      '"a.txt" is a file, not a folder',
      '"b.txt" is a file, not a folder',
      'keep.tmp: The folder is not empty',
      '"my file.txt" is a file, not a folder',
      '"x.tmp" is a file, not a folder',
      '"y.tmp" is a file, not a folder',
      'sub/..: Invalid name.',
    ]);
    expect(await names()).toEqual(['a.txt', 'b.txt', 'keep.tmp', 'my file.txt', 'x.tmp', 'y.tmp']);
    expect(await names(['src', 'keep.tmp'])).toEqual(['inner.txt']);
  });

  it('ren renames one item; copy and move go into a folder, or under a new name beside it', async () => {
    await submit('ren a.txt c.txt');
    expect(cursorName()).toBe('c.txt');
    await submit('copy c.txt ../dst');
    await submit('copy b.txt b2.txt');
    await submit('move *.tmp ../dst');
    await submit("mv 'my file.txt' moved.txt");
    expect(await names()).toEqual(['b.txt', 'b2.txt', 'c.txt', 'moved.txt']);
    expect(await names(['dst'])).toEqual(['c.txt', 'keep.tmp', 'x.tmp', 'y.tmp']);
    expect(await (await fs.read(['src', 'b2.txt'])).text()).toBe('bb');
    expect(errors()).toEqual([]);
  });

  it('a path leaves an archive at its top, and a pattern in a folder part stands for what is there', async () => {
    const inner = new MemoryFs('zip', 'zip');
    await inner.write(['in.txt'], new Blob(['in']));
    await ctx.left.navigation.goFrames([
      { vfs: fs, path: ['src'], title: '' },
      { vfs: inner, path: [], title: 'z.zip' },
    ]);
    await submit('cp in.txt ../keep.tmp');
    expect(await names(['src', 'keep.tmp'])).toEqual(['in.txt', 'inner.txt']);
    const lines = await submitAnswering('rm ../*/in*.txt ../*.tmp/none', confirm);
    expect(lines).toEqual(['Delete 2 items from C:/src/z.zip?', '  ../keep.tmp/in.txt', '  ../keep.tmp/inner.txt']);
    expect(reportLines()).toEqual(['Deleted: 1 problem', '../*.tmp/none: The system cannot find the file specified.']);
    expect(await names(['src', 'keep.tmp'])).toEqual([]);
    expect(errors()).toEqual([]);
  });

  it('cd goes up without a blank, into quoted names and rooted paths; alone it tells where the panel is', async () => {
    await fs.mkdir(['src', 'with blank', 'Inner']);
    await submit('CD..');
    expect(ctx.left.loc.path).toEqual([]);
    await submit('cd "src/with blank"');
    await submit('cd inner');
    expect(ctx.left.loc.path).toEqual(['src', 'with blank', 'Inner']);
    await submit('cd /d /dst');
    expect(ctx.left.loc.path).toEqual(['dst']);
    await submit('cd/');
    expect(ctx.left.loc.path).toEqual([]);
    await submit('dir src');
    expect(ctx.left.loc.path).toEqual(['src']);
    await submit('cd');
    expect(ctx.toasts.at(-1)).toEqual(['C:/src', 'info']);
    expect(errors()).toEqual([]);
  });

  it('a drive letter without a drive names the drives there are', async () => {
    await submit('Q:');
    expect(errors()[0]).toMatch(/^Drive Q: is not available in browser mode\. .* Now: /);
  });

  it('type puts the cursor on the first matching file and views it; term and exit run their rows', async () => {
    await submit('type b*');
    await submit('terminal');
    await submit('quit');
    expect(cursorName()).toBe('b.txt');
    expect(ctx.executed).toEqual(['view', 'sys.terminal', 'app.quit']);
  });

  it('hands a line with shell syntax whole to the shell, even after a built-in word; quoted, the syntax is only text', async () => {
    const runs: string[] = [];
    (fs as Vfs).run = async (_, line, started) => {
      runs.push(line);
      started();
    };
    for (const line of ['touch a.txt; touch b.txt', 'touch x.txt && ls > listing.txt', 'md d1 || md d2', 'rm `cat list`', 'cd $HOME', 'mkdir "$D"', 'touch a &']) await submit(line);
    await submit("touch 'semi;colon' \"amp&ersand\" 'dollar$'");
    expect(runs).toEqual(['touch a.txt; touch b.txt', 'touch x.txt && ls > listing.txt', 'md d1 || md d2', 'rm `cat list`', 'cd $HOME', 'mkdir "$D"', 'touch a &']);
    expect(await names()).toEqual(expect.arrayContaining(['semi;colon', 'amp&ersand', 'dollar$']));
    expect(errors()).toEqual([]);
  });

  it('hands any other line whole to the folder of a file system that runs programs, and shows what it made', async () => {
    const runs: [FsPath, string][] = [];
    (fs as Vfs).run = async (path, line, started) => {
      runs.push([path, line]);
      started();
      await fs.write([...path, 'out file.txt'], new Blob(['hi']));
    };
    await submit("  printf hi > 'out file.txt'  ");
    expect(runs).toEqual([[['src'], "printf hi > 'out file.txt'"]]);
    expect(ctx.toasts.at(-1)).toEqual(["Started: printf hi > 'out file.txt'", 'info']);
    expect(ctx.left.tab.entries.map((row) => row.name)).toContain('out file.txt');
  });

  it('tells how a program ended when it failed, after both panels show what it made', async () => {
    setBridge(
      new FakeBridge({
        sys_run: async (args) => {
          const { line, started } = args as { line: string; started: Channel<null> };
          started.onmessage(null);
          await fs.write(['src', 'made.txt'], new Blob(['x']));
          throw coreFailure('programEnded', { program: line, status: 127 });
        },
      }),
    );
    const drive = new NativeFs('drv-C', 'C:', 'C');
    (fs as Vfs).run = (path, line, started) => drive.run(path, line, started);
    await submit('nosuchprogram-xyz');
    expect(ctx.toasts.slice(-2)).toEqual([
      ['Started: nosuchprogram-xyz', 'info'],
      ['nosuchprogram-xyz ended with status 127', 'error'],
    ]);
    expect(ctx.left.tab.entries.map((row) => row.name)).toContain('made.txt');
  });

  it('on the desktop refuses to start a program inside an archive', async () => {
    setBridge(new FakeBridge());
    const inner = new MemoryFs('zip', 'zip');
    (fs as Vfs).run = async () => {
      throw new Error('no program may start here');
    };
    await ctx.left.navigation.goFrames([
      { vfs: fs, path: ['src'], title: '' },
      { vfs: inner, path: [], title: 'z.zip' },
    ]);
    await submit('make all');
    expect(errors()).toEqual(["'make' is not recognized as a command. Type help for the list. (Programs cannot be started inside an archive.)"]);
  });
});
