// Walks below the folder the user chose, through the real page against quorvastile-serve. F5, F6 and Alt+F5 to a
// zip list a tree first and then open its items: a folder they listed that is swapped for a link to a private
// folder before its file is opened (while the test host holds back a later listing, as another user could time
// it) is never copied, moved or packed through, and the item is named with its problem. A tree deeper than the
// longest path the system takes (300 levels of 30-character names) is copied and moved whole, byte for byte.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, renameSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page, Request } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { panelKeys } from './panel_keys';
import { openApp, tempHome, type Server } from './support';

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
let keys: ReturnType<typeof panelKeys>;
const pageErrors: string[] = [];

const SECRET = 'ours alone';
const HOLD = '.held-listing';

beforeAll(async () => {
  home = tempHome();
  mkdirSync(join(home, 'private'), { mode: 0o700 });
  writeFileSync(join(home, 'private', 'notes.txt'), SECRET);
  for (const folder of ['share', 'out']) mkdirSync(join(home, folder));
  ({ server, browser, page } = await openApp(home, pageErrors));
  keys = panelKeys(page);
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
  expect(pageErrors).toEqual([]);
});

afterEach(() => keys.closeDialogs());

// `share/<name>`: sub/notes.txt, and zz/inner, whose listing the host holds back until the test lets it go. The
// walk lists sub before it asks for inner.
function makeTree(name: string): void {
  const tree = join(home, 'share', name);
  mkdirSync(join(tree, 'sub'), { recursive: true });
  writeFileSync(join(tree, 'sub', 'notes.txt'), 'theirs');
  mkdirSync(join(tree, 'zz', 'inner'), { recursive: true });
  writeFileSync(join(tree, 'zz', 'inner', HOLD), '');
}

// Once the walk asks for the listing it is held on, `sub` becomes a link to our private folder; then the walk
// goes on.
async function swapWhileHeld(name: string, act: () => Promise<void>): Promise<void> {
  const held = page.waitForRequest((request: Request) => request.url().endsWith('/fs_list') && (request.postData() ?? '').includes('"inner"'));
  await act();
  await held;
  const tree = join(home, 'share', name);
  renameSync(join(tree, 'sub'), join(tree, 'was-sub'));
  symlinkSync(join(home, 'private'), join(tree, 'sub'));
  rmSync(join(tree, 'zz', 'inner', HOLD));
}

const REPLACED = 'A folder on the way was replaced by a link or a file';

describe('a folder swapped for a link after the walk listed it', () => {
  it.each([
    ['F5', 'mcopy', 'Copy'],
    ['F6', 'mmove', 'Move'],
  ])('%s copies nothing through it and names the item', async (key, name, verb) => {
    makeTree(name);
    // F6 finds the name taken in the target, so the move copies and then removes
    mkdirSync(join(home, 'out', name));
    await keys.place('right', home, ['out']);
    await keys.place('left', home, ['share']);
    await keys.cursorTo('left', name);
    await swapWhileHeld(name, async () => {
      await page.keyboard.press(key);
      await keys.dialogTitled(`${verb} (${key})`);
      await page.keyboard.press('Enter');
    });
    expect(await keys.problems(`${verb}: 1 problem`)).toEqual([`${name}/sub/notes.txt: ${REPLACED}`]);
    expect(readdirSync(join(home, 'out', name, 'sub'))).toEqual([]);
    expect(existsSync(join(home, 'out', name, 'zz', 'inner'))).toBe(true);
    // a move keeps the source of a tree that had a problem
    expect(existsSync(join(home, 'share', name, 'was-sub', 'notes.txt'))).toBe(true);
    expect(readFileSync(join(home, 'private', 'notes.txt'), 'utf8')).toBe(SECRET);
  });

  it('Alt+F5 to a zip packs nothing through it and names the item', async () => {
    makeTree('mpack');
    await keys.place('right', home, ['out']);
    await keys.place('left', home, ['share']);
    await keys.cursorTo('left', 'mpack');
    await swapWhileHeld('mpack', async () => {
      await page.keyboard.press('Alt+F5');
      await keys.dialogTitled('Pack (Alt+F5)');
      await page.keyboard.press('Tab');
      await page.keyboard.press('ArrowDown');
      await page.waitForFunction(() => (document.querySelector('.overlay:last-child input') as HTMLInputElement).value === 'mpack.zip');
      await page.keyboard.press('Shift+Tab');
      await page.keyboard.press('Enter');
    });
    expect(await keys.problems('Packed: 1 problem')).toEqual([`mpack/sub/notes.txt: ${REPLACED}`]);
    expect(existsSync(join(home, 'out', 'mpack.zip'))).toBe(false);
    expect(readdirSync(join(home, 'out')).filter((entry) => entry.includes('mpack.zip'))).toEqual([]);
  });
});

describe('a folder whose name a file takes in the target', () => {
  it.each([
    ['F5', 'Copy'],
    ['F6', 'Move'],
  ])('%s names that one problem, nothing below it, and keeps file and source', async (key, verb) => {
    const name = `taken-${key}`;
    mkdirSync(join(home, 'share', name, 'sub'), { recursive: true });
    writeFileSync(join(home, 'share', name, 'a.txt'), 'a');
    writeFileSync(join(home, 'share', name, 'sub', 'b.txt'), 'b');
    writeFileSync(join(home, 'out', name), 'the file');
    await keys.place('right', home, ['out']);
    await keys.place('left', home, ['share']);
    await keys.cursorTo('left', name);
    await keys.copyOver(key as 'F5' | 'F6');
    expect(await keys.problems(`${verb}: 1 problem`)).toEqual([`${name}: "${name}" exists and is a file`]);
    expect([readFileSync(join(home, 'out', name), 'utf8'), readdirSync(join(home, 'share', name)).sort()]).toEqual(['the file', ['a.txt', 'sub']]);
  });
});

// Trees no path reaches whole are made and read by descriptors, one level at a time.
const DEEP_TREE = `
import hashlib, os, stat, sys
def make(top, levels):
    fd = os.open(top, os.O_RDONLY)
    for level in range(levels):
        os.mkdir('n' * 29 + str(level % 10), dir_fd=fd)
        below = os.open('n' * 29 + str(level % 10), os.O_RDONLY, dir_fd=fd)
        os.close(fd)
        fd = below
        for name in ('a.bin', 'b.txt') if level % 100 == 0 else ('f.txt',):
            f = os.open(name, os.O_WRONLY | os.O_CREAT, 0o640, dir_fd=fd)
            os.write(f, os.urandom(4096 + level) if name == 'a.bin' else b'level %d of the tree\\n' % level)
            os.close(f)
def digests(fd, rel, out):
    for name in sorted(os.listdir(fd)):
        st = os.stat(name, dir_fd=fd, follow_symlinks=False)
        if stat.S_ISDIR(st.st_mode):
            below = os.open(name, os.O_RDONLY, dir_fd=fd)
            digests(below, rel + name + '/', out)
            os.close(below)
        else:
            f = os.open(name, os.O_RDONLY, dir_fd=fd)
            data = b''
            while True:
                piece = os.read(f, 1 << 16)
                if not piece: break
                data += piece
            os.close(f)
            out.append(rel + name + ' ' + hashlib.sha256(data).hexdigest())
if sys.argv[1] == 'make':
    make(sys.argv[2], 300)
else:
    out = []
    fd = os.open(sys.argv[2], os.O_RDONLY)
    digests(fd, '', out)
    print('\\n'.join(out))
`;

function deepTree(command: 'make' | 'digests', folder: string): string {
  return execFileSync('/usr/bin/python3', ['-c', DEEP_TREE, command, folder], { encoding: 'utf8', maxBuffer: 64 << 20 });
}

// What find sees below a folder: each path with its kind and mode, and a file's size, in order.
function found(folder: string): string[] {
  const find = (...args: string[]) => execFileSync('find', [folder, '-mindepth', '1', ...args], { encoding: 'utf8', maxBuffer: 64 << 20 });
  return (find('-type', 'd', '-printf', '%P d %m\n') + find('!', '-type', 'd', '-printf', '%P %y %m %s\n')).trim().split('\n').sort();
}

describe('a tree deeper than the longest path', () => {
  it.each([
    ['F5', 'Copy'],
    ['F6', 'Move'],
  ])('%s copies every level, byte for byte', async (key, verb) => {
    const source = join(home, 'deep', key);
    mkdirSync(join(source, 'tree'), { recursive: true });
    deepTree('make', join(source, 'tree'));
    const foundBefore = found(source);
    const digestsBefore = deepTree('digests', source);
    // the top folder, 300 levels and 303 files, the deepest path over twice what one path may hold
    expect(foundBefore).toHaveLength(1 + 300 + 303);
    expect(Math.max(...foundBefore.map((line) => line.split(' ')[0]!.length))).toBeGreaterThan(9000);
    const target = join(home, 'deep', `${key}-out`);
    // F6 finds the name taken in the target, so the move copies every level and then removes the source
    mkdirSync(join(target, 'tree'), { recursive: true });
    await keys.place('right', home, ['deep', `${key}-out`]);
    await keys.place('left', home, ['deep', key]);
    await keys.cursorTo('left', 'tree');
    await keys.copyOver(key as 'F5' | 'F6');
    await keys.toastIs(`${verb}: 303 items.`);
    expect(found(target)).toEqual(foundBefore);
    expect(deepTree('digests', target)).toBe(digestsBefore);
    expect(existsSync(join(source, 'tree'))).toBe(key === 'F5');
  });
});
