// The editor in Chromium against the loopback server's test host: F4, one line added at the end, Ctrl+S,
// and the bytes on disk: every byte the user did not change is the file's own, and a save through a link
// writes the link's target.
import { lstatSync, mkdirSync, readFileSync, readlinkSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { openApp, tempHome, type Server } from './support';

const ADDED = 'added é';
const utf8 = (text: string) => Buffer.from(text, 'utf8');
const latin1 = (text: string) => Buffer.from(text, 'latin1');

interface EditCase {
  name: string; // in the home folder
  file: string; // where the bytes lie: the name itself, or a link's target
  link?: string; // what the link at `name` holds
  before: Buffer;
  question?: string; // asked before the editor opens; its default button opens it
  after: Buffer; // the bytes on disk once the line is added and saved
}

const CASES: EditCase[] = [
  { name: 'latin1.txt', file: 'latin1.txt', before: latin1('caf\xe9 cr\xe8me\n'), question: 'Not UTF-8 text', after: latin1(`caf\xe9 cr\xe8me\n${ADDED}\n`) },
  { name: 'crlf.txt', file: 'crlf.txt', before: utf8('one\r\ntwo\r\n'), after: utf8(`one\r\ntwo\r\n${ADDED}\r\n`) },
  { name: 'bom.txt', file: 'bom.txt', before: utf8('\ufeffone\n'), after: utf8(`\ufeffone\n${ADDED}\n`) },
  { name: 'bashrc', file: 'dotfiles/bashrc', link: 'dotfiles/bashrc', before: utf8('alias ll=ls\n'), after: utf8(`alias ll=ls\n${ADDED}\n`) },
  { name: 'plain.txt', file: 'plain.txt', before: utf8('one\ntwo\n'), after: utf8(`one\ntwo\n${ADDED}\n`) },
];

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];
let listings = 0;
const BINARY = Buffer.from([0x00, 0x01, 0xff, 0x0d, 0x0a, 0x80, 0x0d, 0x41, 0x09, 0x1b, 0x0d]);
// A log of 5.7 MB (beyond the large-file question's 4 MiB): 100,000 lines of varied length.
const BIG_LINES = Array.from({ length: 100_000 }, (_, i) => `${String(i + 1).padStart(6, '0')} worker-${i % 16} served ${'/segment'.repeat(i % 7)} in ${i % 97} ms`);
const BIG = BIG_LINES.join('\n') + '\n';

beforeAll(async () => {
  home = tempHome();
  mkdirSync(join(home, 'dotfiles'));
  for (const c of CASES) {
    writeFileSync(join(home, c.file), c.before);
    if (c.link) symlinkSync(c.link, join(home, c.name));
  }
  writeFileSync(join(home, 'zz.bin'), BINARY);
  writeFileSync(join(home, 'big.log'), BIG);
  writeFileSync(join(home, 'keys.txt'), 'alpha beta\ngamma\n');
  ({ server, browser, page } = await openApp(home, pageErrors));
  page.on('response', (response) => {
    if (response.url().endsWith('/fs_list')) listings++;
  });
});

// A case that failed half-way leaves no window over the panels for the next one, and nothing saved.
afterEach(async () => {
  for (let i = 0; i < 4 && (await page.$('.overlay')); i++) {
    await page.keyboard.press((await page.$('.dialog')) && (await page.textContent('.dlg-title')) === 'Unsaved changes' ? 'd' : 'Escape');
  }
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

// A save re-lists both panels when the editor closes; the cursor moves only once both listings are shown.
async function closeAfterSave(): Promise<void> {
  const before = listings;
  await page.keyboard.press('Escape');
  await page.waitForSelector('.overlay', { state: 'detached' });
  await expect.poll(() => listings).toBe(before + 2);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
}

async function cursorTo(name: string): Promise<void> {
  await page.keyboard.press('Home');
  for (let i = 0; i < 12 && (await page.textContent('.panel.left .row.cur .nm')) !== name; i++) await page.keyboard.press('ArrowDown');
  expect(await page.textContent('.panel.left .row.cur .nm')).toBe(name);
}

describe('the editor keeps every byte the user did not change', () => {
  it.each(CASES)('$name', async (c) => {
    await cursorTo(c.name);
    await page.keyboard.press('F4');
    if (c.question) {
      await page.waitForFunction((title) => document.querySelector('.dlg-title')?.textContent === title, c.question);
      await page.keyboard.press('Enter');
    }
    await page.waitForSelector('.ed-ta');
    await page.keyboard.press('Control+End');
    await page.keyboard.type(ADDED);
    await page.keyboard.press('Enter');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.querySelector('.v-info')?.textContent === 'saved');
    await closeAfterSave();
    expect(readFileSync(join(home, c.file))).toEqual(c.after);
    if (c.link) {
      expect(lstatSync(join(home, c.name)).isSymbolicLink()).toBe(true);
      expect(readlinkSync(join(home, c.name))).toBe(c.link);
    }
    expect(pageErrors).toEqual([]);
  });
});

describe('a binary file edited anyway', () => {
  it('is saved back with every byte it had: NUL, controls, lone CR and bytes that are not UTF-8', async () => {
    await cursorTo('zz.bin');
    await page.keyboard.press('F4');
    await page.waitForFunction(() => document.querySelector('.dlg-title')?.textContent === 'Binary file');
    await page.click('.dlg-btns .btn:not(.primary)');
    await page.waitForSelector('.ed-ta');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.querySelector('.v-info')?.textContent === 'saved');
    await closeAfterSave();
    expect(readFileSync(join(home, 'zz.bin'))).toEqual(BINARY);
  });
});

describe('a text of several megabytes', () => {
  const place = () => page.textContent('.v-bar .v-info:last-child');
  const drawn = () => page.$$eval('.ed-line', (rows) => rows.map((row) => row.textContent));

  it('opens with only the lines in sight drawn, follows the caret, takes keys and the mouse, undoes, and saves every line', async () => {
    await cursorTo('big.log');
    await page.keyboard.press('F4');
    await page.waitForFunction(() => document.querySelector('.dlg-title')?.textContent === 'Large file');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.ed-line');
    expect((await drawn()).length).toBeLessThan(200);
    expect((await drawn()).slice(0, 2)).toEqual(BIG_LINES.slice(0, 2));
    // the third line gets a word at its end
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('End');
    await page.keyboard.type(' edited');
    expect([await page.textContent('.v-title'), await place()]).toEqual(['* big.log', `Ln 3, Col ${BIG_LINES[2].length + 8}`]);
    // a click at the start of the second line, Shift+End and a letter replace it; Ctrl+Z puts it back
    const second = (await page.$$('.ed-line'))[1];
    const box = (await second.boundingBox())!;
    await page.mouse.click(box.x + 1, box.y + box.height / 2);
    expect(await place()).toBe('Ln 2, Col 1');
    await page.keyboard.press('Shift+End');
    await page.keyboard.type('X');
    expect((await drawn())[1]).toBe('X');
    await page.keyboard.press('Control+z');
    expect((await drawn())[1]).toBe(BIG_LINES[1]);
    // the end of the text is drawn once the caret gets there; a line typed there ends the file
    await page.keyboard.press('Control+End');
    expect(await place()).toBe(`Ln ${BIG_LINES.length + 1}, Col 1`);
    expect(await drawn()).toContain(BIG_LINES[BIG_LINES.length - 1]);
    await page.keyboard.type(ADDED);
    await page.keyboard.press('Enter');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.querySelector('.v-info')?.textContent === 'saved');
    await closeAfterSave();
    const edited = BIG_LINES.map((line, i) => (i === 2 ? `${line} edited` : line));
    // compared as text: a byte-wise comparison of megabytes takes the test runner a minute
    expect(readFileSync(join(home, 'big.log'), 'utf8')).toBe(`${edited.join('\n')}\n${ADDED}\n`);
    expect(pageErrors).toEqual([]);
  });
});

describe('editing keys', () => {
  it('copy, cut and paste through the clipboard, undo and redo over caret moves, a double click selects a word', async () => {
    await cursorTo('keys.txt');
    await page.keyboard.press('F4');
    await page.waitForSelector('.ed-line');
    for (const key of ['Control+ArrowRight', 'Shift+Control+ArrowLeft', 'Control+c', 'Control+End', 'Control+v']) await page.keyboard.press(key);
    for (const key of ['Control+Home', 'Shift+ArrowDown', 'Control+x', 'Control+End', 'Control+v']) await page.keyboard.press(key);
    expect(await page.$$eval('.ed-line', (rows) => rows.map((row) => row.textContent))).toEqual(['gamma', 'alphaalpha beta', '']);
    for (const key of ['Control+z', 'Control+z', 'Control+y']) await page.keyboard.press(key);
    const first = (await (await page.$('.ed-line'))!.boundingBox())!;
    await page.mouse.dblclick(first.x + 10, first.y + first.height / 2);
    await page.keyboard.type('G');
    expect(await page.textContent('.v-bar .v-info:last-child')).toBe('Ln 1, Col 2');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.querySelector('.v-info')?.textContent === 'saved');
    await closeAfterSave();
    expect(readFileSync(join(home, 'keys.txt'), 'utf8')).toBe('G\nalpha');
  });
});
