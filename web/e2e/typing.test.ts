// Keys where the user types, and the command line's Linux forms, in the real page against the loopback
// server on a temporary home folder: typed, composed and pressed as a user would, every effect checked on
// the screen or on disk.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { zipSync } from 'fflate';
import type { Browser, CDPSession, Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { openApp, tempHome, type Server } from './support';

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
let cdp: CDPSession;
const pageErrors: string[] = [];
const inHome = (...parts: string[]) => join(home, ...parts);

beforeAll(async () => {
  home = tempHome();
  mkdirSync(inHome('sub', 'deep'), { recursive: true });
  mkdirSync(inHome('中文'));
  writeFileSync(inHome('a.txt'), 'a');
  writeFileSync(inHome('packed.txt'), 'into a zip');
  writeFileSync(inHome('文件.txt'), 'found by its name');
  writeFileSync(inHome('--version'), 'hello');
  writeFileSync(inHome('back\\slash.txt'), 'slash');
  writeFileSync(inHome('zip\\refused.txt'), 'stays out');
  writeFileSync(Buffer.concat([Buffer.from(inHome('bad')), Buffer.from([0xff]), Buffer.from('.txt')]), 'odd bytes');
  writeFileSync(inHome('docs.zip'), zipSync({ 'inside.txt': new TextEncoder().encode('in the zip') }));
  ({ server, browser, page } = await openApp(home, pageErrors));
  cdp = await page.context().newCDPSession(page);
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

type Side = 'left' | 'right';

const line = () => page.textContent('.cmdline .cmd-text');

// Each case starts with no dialog open, an empty command line, type-ahead off, the left panel at home and
// no report of an earlier job, whatever the one before left.
beforeEach(async () => {
  await page.evaluate(() => document.querySelector('.toast')!.replaceChildren());
  for (let i = 0; i < 3 && (await page.$('.overlay')); i++) await page.keyboard.press('Escape');
  for (let i = 0; i < 2 && ((await line()) !== '' || (await page.$('.cmdline.quick'))); i++) await page.keyboard.press('Escape');
  if ((await page.textContent('.panel.left .hdr .path')) !== home) {
    await run(`cd ${home}`);
    await inFolder(home);
  }
});
const cursor = (side: Side = 'left') => page.textContent(`.panel.${side} .row.cur .nm`);

async function cursorTo(name: string, side: Side = 'left'): Promise<void> {
  await page.keyboard.press('Home');
  for (let i = 0; i < 20 && (await cursor(side)) !== name; i++) await page.keyboard.press('ArrowDown');
  expect(await cursor(side)).toBe(name);
}

function inFolder(path: string, side: Side = 'left'): Promise<unknown> {
  return page.waitForFunction(([s, p]) => document.querySelector(`.panel.${s} .hdr .path`)?.textContent === p, [side, path]);
}

// Types a line, checks it arrived whole, and runs it with Enter.
async function run(text: string): Promise<void> {
  await page.keyboard.type(text);
  expect(await line()).toBe(text);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('.cmdline .cmd-text')?.textContent === '');
}

async function poll(check: () => boolean): Promise<void> {
  await expect.poll(check).toBe(true);
}

async function dialogTitled(title: string): Promise<void> {
  await page.waitForFunction((t) => document.querySelector('.overlay:last-child .dlg-title')?.textContent === t, title);
}

// A job's report comes once the job has ended; until then the page takes no other keys.
function reported(text: string): Promise<unknown> {
  return page.waitForFunction((t) => document.querySelector('.toast')?.textContent === t, text);
}

async function dialogClosed(): Promise<void> {
  await page.waitForSelector('.overlay', { state: 'detached' });
}

function focusedControl(): Promise<string> {
  return page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    if (el instanceof HTMLSelectElement) return `select ${el.value}`;
    if (el instanceof HTMLInputElement) return `input ${el.type}`;
    return el?.textContent ?? 'nothing';
  });
}

describe('keys where the user types', () => {
  it('while the command line holds text, Delete, Shift+Delete, Home, End, Left and Right touch no file and no panel', async () => {
    await cursorTo('a.txt');
    await page.keyboard.type('abc');
    // Shift+Space is bound to nothing and writes nothing either
    for (const key of ['Delete', 'Shift+Delete', 'Home', 'End', 'ArrowLeft', 'ArrowRight', 'Shift+Space']) await page.keyboard.press(key);
    await page.keyboard.type('d');
    expect(await line()).toBe('abcd');
    expect(await page.$('.overlay')).toBeNull();
    expect([await cursor(), await page.getAttribute('.panel.left', 'class')]).toEqual(['a.txt', expect.stringContaining('active')]);
    expect(existsSync(inHome('a.txt'))).toBe(true);
    await page.keyboard.press('Escape');
    expect(await line()).toBe('');
  });

  it('takes composed text from an input method on the command line and in type-ahead', async () => {
    await page.keyboard.type('cd ');
    await cdp.send('Input.imeSetComposition', { text: 'zhongwen', selectionStart: 8, selectionEnd: 8 });
    expect([await line(), await page.textContent('.cmdline .cmd-compose')]).toEqual(['cd ', 'zhongwen']);
    await cdp.send('Input.insertText', { text: '中文' });
    expect([await line(), await page.textContent('.cmdline .cmd-compose')]).toEqual(['cd 中文', '']);
    await page.keyboard.press('Enter');
    await inFolder(inHome('中文'));
    await page.keyboard.press('Backspace');
    await inFolder(home);

    await page.keyboard.press('Control+s');
    await cdp.send('Input.imeSetComposition', { text: 'wenjian', selectionStart: 7, selectionEnd: 7 });
    await cdp.send('Input.insertText', { text: '文件' });
    await page.waitForFunction(() => document.querySelector('.panel.left .row.cur .nm')?.textContent === '文件.txt');
    expect(await page.textContent('.panel.left .st-quick')).toBe('search: 文件');
    await page.keyboard.press('Escape');

    // text inserted without a key comes too, and undo and redo do not bring it back once it is gone
    await cdp.send('Input.insertText', { text: '文件' });
    expect(await line()).toBe('文件');
    await page.keyboard.press('Escape');
    for (const key of ['Control+z', 'Control+y']) await page.keyboard.press(key);
    expect(await line()).toBe('');
  });

  it('F1 help scrolls by PageDown, Down, End and Home, and its first line tells where typed letters go', async () => {
    await page.keyboard.press('F1');
    await dialogTitled('Quorvastile help');
    expect(await page.textContent('.overlay .help > p')).toBe(
      'Everything works without a mouse. Typed letters go to the command line (Enter runs it, Esc clears it); Ctrl+S jumps to a file by name. Shortcuts can be changed in Config > Edit keyboard shortcuts.',
    );
    const scrolled = () => page.$eval('.overlay .dlg-body', (el) => el.scrollTop);
    const end = await page.$eval('.overlay .dlg-body', (el) => el.scrollHeight - el.clientHeight);
    expect(end).toBeGreaterThan(500);
    await page.keyboard.press('PageDown');
    const paged = await scrolled();
    expect(paged).toBeGreaterThan(200);
    await page.keyboard.press('ArrowDown');
    expect(await scrolled()).toBeGreaterThan(paged);
    await page.keyboard.press('End');
    expect(Math.abs((await scrolled()) - end)).toBeLessThanOrEqual(1);
    await page.keyboard.press('Home');
    expect(await scrolled()).toBe(0);
    await page.keyboard.press('Enter');
    await dialogClosed();
  });

  it('the pack form: Tab cycles the enabled controls once .zip is chosen, the others look disabled, Enter on the drop-down packs', async () => {
    await cursorTo('packed.txt');
    await page.keyboard.press('Alt+F5');
    await dialogTitled('Pack (Alt+F5)');
    await page.keyboard.press('Tab');
    expect(await focusedControl()).toBe('select dvx');
    await page.keyboard.press('ArrowDown');
    expect(await focusedControl()).toBe('select zip');
    const order: string[] = [];
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press('Tab');
      order.push(await focusedControl());
    }
    expect(order).toEqual(['Pack', 'Cancel', 'input text', 'select zip']);
    const faded = await page.$$eval('.overlay .frow', (rows) => rows.map((row) => Number(getComputedStyle(row).opacity) < 0.6));
    expect(faded).toEqual([false, false, true, true]);
    await page.keyboard.press('Enter');
    await reported('Packed: 1 item.');
    expect(readFileSync(inHome('packed.zip')).subarray(0, 2).toString()).toBe('PK');
  });
});

describe('the command line in Linux forms', () => {
  it('"~" and "~/x" are the home folder in cd, md and go-to', async () => {
    await run('cd sub');
    await inFolder(inHome('sub'));
    await run('cd ~/sub/deep');
    await inFolder(inHome('sub', 'deep'));
    await run('cd ~');
    await inFolder(home);
    await run('cd sub/deep');
    await inFolder(inHome('sub', 'deep'));
    await run('md ~/made/inner');
    await poll(() => existsSync(inHome('made', 'inner')));
    expect(existsSync(inHome('sub', 'deep', '~'))).toBe(false);

    await page.keyboard.press('Control+g');
    await dialogTitled('Go to path');
    await page.keyboard.press('Control+a');
    await page.keyboard.type('~/made');
    await page.keyboard.press('Enter');
    await inFolder(inHome('made'));
    await run('cd ~');
    await inFolder(home);
  });

  it('Ctrl+Enter inserts a name starting with "-" as ./-name, which the program takes as a file', async () => {
    await cursorTo('--version');
    await page.keyboard.type('wc -c ');
    await page.keyboard.press('Control+Enter');
    expect(await line()).toBe('wc -c ./--version ');
    await page.keyboard.type('> count.txt');
    await page.keyboard.press('Enter');
    await poll(() => existsSync(inHome('count.txt')) && readFileSync(inHome('count.txt'), 'utf8') === '5 ./--version\n');
  });

  it('a name that is not UTF-8 shows with U+FFFD on the line, which still carries its bytes to the core', async () => {
    await cursorTo('bad\uFFFD.txt');
    await page.keyboard.type('cp ');
    await page.keyboard.press('Control+Enter');
    await page.keyboard.type('copied.txt');
    expect(await line()).toBe("cp 'bad\uFFFD.txt' copied.txt");
    await page.keyboard.press('Enter');
    await poll(() => existsSync(inHome('copied.txt')) && readFileSync(inHome('copied.txt'), 'utf8') === 'odd bytes');
  });

  it('a line longer than the bar keeps its end and the caret in view', async () => {
    await page.keyboard.type(`echo ${'x'.repeat(250)}END`);
    const view = await page.evaluate(() => {
      const text = document.querySelector('.cmdline .cmd-text')!;
      const node = text.firstChild as Text;
      const last = document.createRange();
      last.setStart(node, node.length - 3);
      last.setEnd(node, node.length);
      const box = text.getBoundingClientRect();
      const end = last.getBoundingClientRect();
      const caret = document.querySelector('.cmdline .cmd-caret')!.getBoundingClientRect();
      return {
        endShown: end.left >= box.left && end.right <= box.right + 0.5,
        caretShown: caret.right <= document.querySelector('.cmdline')!.getBoundingClientRect().right,
      };
    });
    expect(view).toEqual({ endShown: true, caretShown: true });
    await page.keyboard.press('Escape');
  });

  it('"help" gives examples of programs that a Debian desktop runs', async () => {
    await run('help');
    await dialogTitled('Command line');
    const text = (await page.textContent('.overlay pre.props')) ?? '';
    expect(text).toContain('anything else    is run as a program in this folder: xdg-open readme.txt, xdg-open ., ls -l > list.txt');
    expect(text).not.toMatch(/notepad|explorer/);
    await page.keyboard.press('Enter');
    await dialogClosed();
  });
});

describe('names with a backslash', () => {
  it('are copied (F5), renamed (Shift+F6) and moved (F6) on desktop drives, and refused inside a zip', async () => {
    await page.keyboard.press('Tab');
    await run('cd sub');
    await inFolder(inHome('sub'), 'right');
    await page.keyboard.press('Tab');

    await cursorTo('back\\slash.txt');
    await page.keyboard.press('F5');
    await dialogTitled('Copy (F5)');
    await page.keyboard.press('Enter');
    await reported('Copy: 1 item.');
    expect(readFileSync(inHome('sub', 'back\\slash.txt'), 'utf8')).toBe('slash');

    await page.keyboard.press('Shift+F6');
    await dialogTitled('Rename');
    await page.keyboard.press('Control+a');
    await page.keyboard.type('two\\names.txt');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.panel.left .row.cur .nm')?.textContent === 'two\\names.txt');
    expect([existsSync(inHome('two\\names.txt')), existsSync(inHome('back\\slash.txt'))]).toEqual([true, false]);

    await page.keyboard.press('F6');
    await dialogTitled('Move (F6)');
    await page.keyboard.press('Enter');
    await reported('Move: 1 item.');
    expect([existsSync(inHome('sub', 'two\\names.txt')), existsSync(inHome('two\\names.txt'))]).toEqual([true, false]);

    await page.keyboard.press('Tab');
    await run('cd ..');
    await inFolder(home, 'right');
    await cursorTo('docs.zip', 'right');
    await page.keyboard.press('Enter');
    await inFolder(`${home}/docs.zip`, 'right');
    await page.keyboard.press('Tab');
    await cursorTo('zip\\refused.txt');
    await page.keyboard.press('F5');
    await dialogTitled('Copy (F5)');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.toast')?.textContent === 'Names cannot contain / or \\.');
    expect(await page.$$eval('.panel.right .row .nm', (els) => els.map((e) => e.textContent))).toEqual(['..', 'inside.txt']);
    expect(pageErrors).toEqual([]);
  });
});
