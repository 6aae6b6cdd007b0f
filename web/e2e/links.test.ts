// Symbolic links through the real page against quorvastile-serve, over one tree that holds a link to a file,
// a link to a folder, `up -> ..`, a dangling link and a link out of the tree: F5 and F6 between folders of a
// desktop drive keep every link as a link with its text and list no folder beyond the tree's own; F5 into an
// open zip and Alt+F5 to a zip hold every link but those to folders as links, and leave those out as problems;
// Alt+F5 to a .dvx skips every link with a warning; the page's copy into browser storage holds a file link's
// content and leaves out the rest as problems.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { zipSync } from 'fflate';
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { panelKeys } from './panel_keys';
import { addHarness, harnessScript, openApp, tempHome, type Server } from './support';

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
let keys: ReturnType<typeof panelKeys>;
const pageErrors: string[] = [];

// The tree `name` in `folder` of the home folder, with its links.
function makeTree(folder: string, name = 'tree'): void {
  const tree = join(home, folder, name);
  mkdirSync(join(tree, 'docs'), { recursive: true });
  writeFileSync(join(tree, 'docs', 'a.txt'), 'a');
  symlinkSync('docs/a.txt', join(tree, 'file-link'));
  symlinkSync('docs', join(tree, 'docs-link'));
  symlinkSync('..', join(tree, 'up'));
  symlinkSync('nowhere', join(tree, 'dangling'));
  symlinkSync(join(home, 'outside.txt'), join(tree, 'out'));
}

// What `find` sees below a folder, never following a link: path, kind (d, f, l) and a link's text.
function found(folder: string): string[] {
  const listing = execFileSync('find', [join(home, folder), '-mindepth', '1', '-printf', '%P %y %l\n']).toString();
  return listing.trim().split('\n').map((line) => line.trim()).sort();
}

const TREE_AS_FOUND = () =>
  ['tree d', 'tree/dangling l nowhere', 'tree/docs d', 'tree/docs-link l docs', 'tree/docs/a.txt f', 'tree/file-link l docs/a.txt', `tree/out l ${join(home, 'outside.txt')}`, 'tree/up l ..'].sort();

// What a place that cannot hold links gets: a link to a file as its content; the rest as problems.
const CONTENTS_WITHOUT_LINKS = { 'tree/docs/a.txt': 'a', 'tree/file-link': 'a', 'tree/out': 'outside' };
const FOLDER_LINKS_LEFT_OUT = ['"tree/docs-link" is a link to a folder and was not copied', '"tree/up" is a link to a folder and was not copied'];
const PROBLEMS_WITHOUT_LINKS = ['tree/dangling: Not found', ...FOLDER_LINKS_LEFT_OUT];
// What a zip holds: links but those to folders as links, whose data unzip -p gives as their texts.
const ZIP_CONTENTS = () => ({ 'tree/docs/a.txt': 'a', 'tree/file-link': 'docs/a.txt', 'tree/out': join(home, 'outside.txt'), 'tree/dangling': 'nowhere' });

beforeAll(async () => {
  home = tempHome();
  writeFileSync(join(home, 'outside.txt'), 'outside');
  for (const folder of ['src', 'copy', 'moved/mtree', 'packs']) mkdirSync(join(home, folder), { recursive: true });
  makeTree('src');
  makeTree('src', 'mtree');
  writeFileSync(join(home, 'box.zip'), zipSync({ 'keep.txt': Uint8Array.from(Buffer.from('kept')) }));
  ({ server, browser, page } = await openApp(home, pageErrors));
  keys = panelKeys(page);
  await addHarness(page, await harnessScript('fs_harness.ts'));
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
  expect(pageErrors).toEqual([]);
});

afterEach(() => keys.closeDialogs());

// The paths of the folders the page listed while `act` ran, below `folder` of the home folder.
async function listedDuring(folder: string, act: () => Promise<void>): Promise<string[]> {
  const listed: string[] = [];
  const note = (request: { url(): string; postData(): string | null }) => {
    if (!request.url().endsWith('/fs_list')) return;
    const path = (JSON.parse(request.postData() ?? '{}') as { path: string[] }).path.join('/');
    const below = join(home, folder).slice(1) + '/';
    if (path.startsWith(below)) listed.push(path.slice(below.length));
  };
  page.on('request', note);
  try {
    await act();
  } finally {
    page.off('request', note);
  }
  return [...new Set(listed)].sort();
}

function zipContents(zip: string): Record<string, string> {
  const names = execFileSync('unzip', ['-Z1', join(home, zip)]).toString().trim().split('\n');
  return Object.fromEntries(names.filter((n) => !n.endsWith('/')).map((n) => [n, execFileSync('unzip', ['-p', join(home, zip), n]).toString()]));
}

describe('symbolic links through the page', () => {
  it('the panel marks links quietly, and a link to a folder opens on Enter as the folder does', async () => {
    await keys.place('left', home, ['src']);
    await keys.cursorTo('left', 'tree');
    await page.keyboard.press('Enter');
    await keys.pathIs('left', join(home, 'src', 'tree'));
    const rows = await page.$$eval('.panel.left .row', (els) => els.map((e) => [e.querySelector('.nm')?.textContent, e.querySelector('.ico.lnk') !== null, e.classList.contains('dir')]));
    expect(rows).toEqual([
      ['..', false, true],
      ['docs', false, true],
      ['docs-link', true, true],
      ['up', true, true],
      ['dangling', true, false],
      ['file-link', true, false],
      ['out', true, false],
    ]);
    if (process.env.QV_SHOT) await page.screenshot({ path: process.env.QV_SHOT });
    await keys.cursorTo('left', 'docs-link');
    await page.keyboard.press('Enter');
    await keys.pathIs('left', join(home, 'src', 'tree', 'docs-link'));
    expect(await page.$$eval('.panel.left .row .nm', (els) => els.map((e) => e.textContent))).toEqual(['..', 'a.txt']);
  });

  // F6 goes into a folder that holds an empty `mtree` already, so the move copies and then removes the source.
  it.each([
    ['F5', 'copy', 'tree', 'Copy'],
    ['F6', 'moved', 'mtree', 'Move'],
  ])('%s between desktop folders keeps every link as a link and lists only the tree', async (key, target, name, verb) => {
    await keys.place('right', home, [target]);
    await keys.place('left', home, ['src']);
    await keys.cursorTo('left', name);
    const listed = await listedDuring('src', async () => {
      await page.keyboard.press(key);
      await keys.dialogTitled(`${verb} (${key})`);
      await page.keyboard.press('Enter');
      await keys.toastIs(`${verb}: 6 items.`);
    });
    expect(listed).toEqual([name, `${name}/docs`]);
    expect(found(target).map((line) => line.replace(name, 'tree'))).toEqual(TREE_AS_FOUND());
    expect(existsSync(join(home, 'src', name))).toBe(key === 'F5');
  });

  it('F5 into an open zip holds every link but those to folders as a link and names each link it left out', async () => {
    await keys.place('right', home, ['box.zip']);
    await keys.place('left', home, ['src']);
    await keys.cursorTo('left', 'tree');
    await page.keyboard.press('F5');
    await keys.dialogTitled('Copy (F5)');
    await page.keyboard.press('Enter');
    expect(await keys.problems('Copy: 2 problems')).toEqual(FOLDER_LINKS_LEFT_OUT);
    expect(zipContents('box.zip')).toEqual({ 'keep.txt': 'kept', ...ZIP_CONTENTS() });
  });

  const skipped = (names: string[]) => names.map((n) => `"${join(home, 'src', 'tree', n)}" is a symbolic link and was not packed`);
  it.each([
    ['a zip', 'tree.zip', (contents: Record<string, string>) => expect(contents).toEqual(ZIP_CONTENTS()), () => FOLDER_LINKS_LEFT_OUT],
    ['a .dvx', 'tree.dvx', null, () => skipped(['dangling', 'docs-link', 'file-link', 'out', 'up'])],
  ])('Alt+F5 to %s follows no link', async (_, archive, checkZip, problemsOf) => {
    const expected = problemsOf();
    await keys.place('right', home, ['packs']);
    await keys.place('left', home, ['src']);
    await keys.cursorTo('left', 'tree');
    await page.keyboard.press('Alt+F5');
    await keys.dialogTitled('Pack (Alt+F5)');
    if (archive.endsWith('.zip')) {
      await page.keyboard.press('Tab');
      await page.keyboard.press('ArrowDown');
      await page.waitForFunction((a) => (document.querySelector('.overlay:last-child input') as HTMLInputElement).value === a, archive);
      await page.keyboard.press('Shift+Tab');
    }
    await page.keyboard.press('Enter');
    expect(await keys.problems(`Packed: ${expected.length} problems`)).toEqual(expected);
    checkZip?.(zipContents(join('packs', archive)));
    expect(existsSync(join(home, 'packs', archive))).toBe(true);
  });

  it("the page's copy into browser storage holds a file link's content and leaves out the rest", async () => {
    const outcome = await page.evaluate(async (src) => {
      const { NativeFs, BrowserFs, copyItems, loadFsInfo } = window.qvFs;
      const info = await loadFsInfo();
      const drive = new NativeFs('drv-' + info.home!.drive, info.home!.drive + ':', info.home!.drive);
      const storage = new BrowserFs('sandbox', 'S: Sandbox', await navigator.storage.getDirectory());
      const ctx = { cancelled: () => false, progress: () => {}, conflict: async () => 'cancel' as const };
      const result = await copyItems({ vfs: drive, path: src }, ['tree'], { vfs: storage, path: [] }, ctx);
      const contents: Record<string, string> = {};
      const gather = async (path: string[]): Promise<void> => {
        for (const entry of await storage.list(path)) {
          if (entry.isDir) await gather([...path, entry.name]);
          else contents[[...path, entry.name].join('/')] = await (await storage.read([...path, entry.name])).text();
        }
      };
      await gather(['tree']);
      return { errors: result.errors, contents };
    }, join(home, 'src').slice(1).split('/'));
    expect(outcome).toEqual({ errors: PROBLEMS_WITHOUT_LINKS, contents: CONTENTS_WITHOUT_LINKS });
  });
});
