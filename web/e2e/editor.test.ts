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

beforeAll(async () => {
  home = tempHome();
  mkdirSync(join(home, 'dotfiles'));
  for (const c of CASES) {
    writeFileSync(join(home, c.file), c.before);
    if (c.link) symlinkSync(c.link, join(home, c.name));
  }
  writeFileSync(join(home, 'zz.bin'), BINARY);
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
