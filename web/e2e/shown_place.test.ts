// Keys act on what the panels show, by keyboard against quorvastile-serve: a listing the test host holds
// back (a folder holding ".held-listing" is listed once that entry is gone) leaves the panel, and every
// command typed meanwhile, on the place it showed; the cursor row is in view after every move and stays on
// its entry across going back, a reload and a language switch, which also keeps a panel inside a zip and
// the active panel; a cancelled move leaves each file in one place.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { panelKeys, type Side } from './panel_keys';
import { appStarted, openApp, switchLanguage, tempHome, type Server } from './support';

const HOLD = '.held-listing';
const MOVED = 300;
const fileName = (i: number) => `f${String(i).padStart(3, '0')}`;
const folderName = (i: number) => `d${String(i).padStart(2, '0')}`;

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
let keys: ReturnType<typeof panelKeys>;
const pageErrors: string[] = [];

beforeAll(async () => {
  home = tempHome();
  mkdirSync(join(home, 'left', 'big'), { recursive: true });
  for (let i = 0; i < 60; i++) mkdirSync(join(home, 'sixty', folderName(i)), { recursive: true });
  writeFileSync(join(home, 'sixty', 'd59', 'deep.txt'), 'deep');
  mkdirSync(join(home, 'to'));
  writeFileSync(join(home, 'to', fileName(0)), 'old');
  mkdirSync(join(home, 'zips', 'inner'), { recursive: true });
  for (const name of ['one.txt', 'two.txt']) writeFileSync(join(home, 'zips', 'inner', name), name);
  execFileSync('zip', ['-q', '-r', 'pack.zip', 'inner'], { cwd: join(home, 'zips') });
  ({ server, browser, page } = await openApp(home, pageErrors));
  keys = panelKeys(page);
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
  expect(pageErrors).toEqual([]);
});

const cursorName = (side: Side) => page.textContent(`.panel.${side} .row.cur .nm`);

// The cursor row is drawn inside the panel's list box.
function cursorInView(side: Side, name: string): Promise<unknown> {
  return page.waitForFunction(
    ([s, n]) => {
      const list = document.querySelector(`.panel.${s} .list`)!.getBoundingClientRect();
      const row = document.querySelector(`.panel.${s} .row.cur`);
      const box = row?.getBoundingClientRect();
      return row?.querySelector('.nm')?.textContent === n && box!.top >= list.top && box!.bottom <= list.bottom;
    },
    [side, name],
  );
}

// The left panel in `sixty`, its cursor on `name` (End, then up).
async function sixtyAt(name: string): Promise<void> {
  await keys.upTo('left', home);
  await keys.enter('left', 'sixty');
  await page.keyboard.press('End');
  for (let i = 59; folderName(i) !== name; i--) await page.keyboard.press('ArrowUp');
  expect(await cursorName('left')).toBe(name);
}

describe('while a listing is held back', () => {
  // The left panel shows `left`, its cursor on `big`, whose listing the host holds. Enter, Down and `key`
  // are pressed before it comes; answers what the panel showed when the question came, and its lines.
  async function keysBeforeTheListing(key: string, title: string) {
    writeFileSync(join(home, 'left', 'victim.txt'), 'shown');
    writeFileSync(join(home, 'left', 'big', 'victim.txt'), 'unseen');
    writeFileSync(join(home, 'left', 'big', HOLD), '');
    await keys.upTo('left', home);
    await keys.enter('left', 'left');
    await keys.cursorTo('left', 'big');
    await keys.clearToast();
    await page.keyboard.press('Enter');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press(key);
    await keys.dialogTitled(title);
    const shown = { path: await page.textContent('.panel.left .hdr .path'), cursor: await cursorName('left') };
    const lines = await page.$$eval('.overlay:last-child .msg p, .overlay:last-child label', (els) => els.map((e) => e.textContent));
    return { shown, lines };
  }

  async function release(): Promise<void> {
    rmSync(join(home, 'left', 'big', HOLD));
    await keys.pathIs('left', `${home}/left/big`);
  }

  it('Shift+F8 asks about, and deletes, the entry the panel shows under the cursor', async () => {
    try {
      const { shown, lines } = await keysBeforeTheListing('Shift+F8', 'Delete permanently');
      expect(shown).toEqual({ path: `${home}/left`, cursor: 'victim.txt' });
      expect(lines.slice(0, 2)).toEqual([`Delete 1 item from C:${home}/left?`, '  victim.txt']);
      await page.keyboard.press('Enter');
      await keys.toastIs('Deleted: 1 item.');
      expect([existsSync(join(home, 'left', 'victim.txt')), readFileSync(join(home, 'left', 'big', 'victim.txt'), 'utf8')]).toEqual([false, 'unseen']);
    } finally {
      await release();
    }
  });

  it.each([
    ['F5', 'Copy (F5)', 'Copy', true],
    ['F6', 'Move (F6)', 'Move', false],
  ])('%s takes the entry the panel shows, not the one of the same name in the folder still on its way', async (key, title, verb, sourceKept) => {
    try {
      const { shown, lines } = await keysBeforeTheListing(key, title);
      expect(shown).toEqual({ path: `${home}/left`, cursor: 'victim.txt' });
      expect(lines[0]).toBe(`${verb} "victim.txt" to C:${home} as:`);
      await page.keyboard.press('Enter');
      await expect.poll(() => existsSync(join(home, 'victim.txt'))).toBe(true);
      await keys.toastIs(`${verb}: 1 item.`);
      expect([readFileSync(join(home, 'victim.txt'), 'utf8'), readFileSync(join(home, 'left', 'big', 'victim.txt'), 'utf8')]).toEqual(['shown', 'unseen']);
      expect(existsSync(join(home, 'left', 'victim.txt'))).toBe(sourceKept);
    } finally {
      rmSync(join(home, 'victim.txt'), { force: true });
      await release();
    }
  });
});

describe('the cursor row', () => {
  // Backspace lists the folder again from its top; Alt+Left goes back to the place the cursor left.
  it.each(['Backspace', 'Alt+ArrowLeft'])('is in view, on the folder left, after %s out of a folder low in a long list', async (key) => {
    await sixtyAt('d56');
    await page.keyboard.press('Enter');
    await keys.pathIs('left', `${home}/sixty/d56`);
    await page.keyboard.press(key);
    await keys.pathIs('left', `${home}/sixty`);
    await cursorInView('left', 'd56');
  });

  it('is in view on a lower Alt+F7 result', async () => {
    await sixtyAt('d00');
    await page.keyboard.press('Alt+F7');
    await keys.dialogTitled('Search (Alt+F7)');
    await page.keyboard.press('Control+a');
    await page.keyboard.type('d5*');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.overlay .pick-row');
    await page.keyboard.press('Control+End');
    const chosen = (await page.textContent('.overlay .pick-row.on .pick-label'))!.split('/').at(-2)!;
    await page.keyboard.press('Enter');
    await cursorInView('left', chosen);
  });

  it('stays on its entry across a reload of the page and a language switch', async () => {
    await sixtyAt('d56');
    await page.reload();
    await appStarted(page);
    await cursorInView('left', 'd56');
    await page.keyboard.press('ArrowDown');
    await switchLanguage(page, 'fr');
    await cursorInView('left', 'd57');
    await switchLanguage(page, 'en');
    await cursorInView('left', 'd57');
  });

  it('stays on its entry in a folder of a zip across a language switch, which keeps the active panel', async () => {
    await keys.place('right', home, ['zips', 'pack.zip', 'inner']);
    await keys.cursorTo('right', 'two.txt');
    const place = `${home}/zips/pack.zip/inner`;
    for (const language of ['fr', 'en']) {
      await switchLanguage(page, language);
      await keys.pathIs('right', place);
      await cursorInView('right', 'two.txt');
      expect(await page.$('.panel.right.active')).not.toBeNull();
    }
    await keys.focusPanel('left');
  });

  it('stays on ".." when the folder is listed again', async () => {
    await sixtyAt('d00');
    await page.keyboard.press('Home');
    await page.waitForFunction(() => document.querySelector('.panel.left .row.cur .nm')?.textContent === '..');
    // a folder, so that its row is listed first and drawn
    mkdirSync(join(home, 'sixty', 'appeared'));
    await page.keyboard.press('Control+r');
    await page.waitForFunction(() => [...document.querySelectorAll('.panel.left .row .nm')].some((e) => e.textContent === 'appeared'));
    expect(await cursorName('left')).toBe('..');
    rmSync(join(home, 'sixty', 'appeared'), { recursive: true });
  });

  it('Ctrl+G to a file goes to its folder with the cursor on the file', async () => {
    await keys.upTo('left', home);
    await page.keyboard.press('Control+g');
    await keys.dialogTitled('Go to path');
    await page.keyboard.press('Control+a');
    await page.keyboard.type(`${home}/sixty/d59/deep.txt`);
    await page.keyboard.press('Enter');
    await keys.pathIs('left', `${home}/sixty/d59`);
    expect(await cursorName('left')).toBe('deep.txt');
  });
});

describe('a program run from the command line', () => {
  it('re-lists both panels when it ends', async () => {
    await keys.upTo('left', home);
    await keys.enter('left', 'left');
    await page.keyboard.type('sleep 1; echo x > out.txt');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => [...document.querySelectorAll('.panel.left .row .nm')].some((e) => e.textContent === 'out.txt'));
    expect(readFileSync(join(home, 'left', 'out.txt'), 'utf8')).toBe('x\n');
  });
});

// The files come from another file system (a tmpfs), as from another disk: a move cannot rename them and copies
// each one.
describe('a move cancelled at its first question', () => {
  let from: string;
  beforeAll(() => {
    from = mkdtempSync('/dev/shm/qv-e2e-');
    expect(statSync(from).dev).not.toBe(statSync(home).dev);
    for (let i = 0; i < MOVED; i++) writeFileSync(join(from, fileName(i)), 'moved');
  });
  afterAll(() => rmSync(from, { recursive: true, force: true }));

  it(`leaves each of ${MOVED} files in one place`, async () => {
    await keys.upTo('right', home);
    await keys.enter('right', 'to');
    await keys.focusPanel('left');
    await page.keyboard.press('Control+g');
    await keys.dialogTitled('Go to path');
    await page.keyboard.press('Control+a');
    await page.keyboard.type(from);
    await page.keyboard.press('Enter');
    await keys.pathIs('left', from);
    await page.keyboard.press('Control+a');
    await page.keyboard.press('F6');
    await keys.dialogTitled(`Move ${MOVED} items`);
    await page.keyboard.press('Enter');
    await keys.dialogTitled('File exists');
    // The other files' copies land while the question waits; the cancel comes after all of them.
    const copied = () => readdirSync(join(home, 'to')).filter((name) => /^f\d{3}$/.test(name)).length;
    await expect.poll(copied).toBe(MOVED);
    await keys.clearToast();
    await page.keyboard.press('Escape');
    await keys.toastIs('Move cancelled.');
    const inBoth = [];
    for (let i = 1; i < MOVED; i++) if (existsSync(join(from, fileName(i))) === existsSync(join(home, 'to', fileName(i)))) inBoth.push(fileName(i));
    expect(inBoth).toEqual([]);
    expect([readFileSync(join(from, fileName(0)), 'utf8'), readFileSync(join(home, 'to', fileName(0)), 'utf8')]).toEqual(['moved', 'old']);
  });
});
