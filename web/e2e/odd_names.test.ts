// Names that are not UTF-8 (the bytes 0x80 and 0xFF, a cut two-byte sequence) through the real page
// and core: shown with U+FFFD, viewed, copied, moved, renamed and deleted by the keys a user presses.
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openApp, tempHome, type Server } from './support';

const bytes = (...parts: (string | number[])[]) => Buffer.concat(parts.map((p) => (typeof p === 'string' ? Buffer.from(p) : Buffer.from(p))));

const EIGHTY = bytes('a', [0x80]);
const FF = bytes('b', [0xff]);
const CUT = bytes('c', [0xe2, 0x82]);
const FOLDER = bytes('d', [0xff]);

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

const inHome = (folder: string, name: Buffer) => bytes(join(home, folder, '/'), [...name]);

// The names in a folder on the disk, as bytes in hex, sorted.
function onDisk(folder: string): string[] {
  return readdirSync(join(home, folder), { encoding: 'buffer' }).map((name) => name.toString('hex')).sort();
}

beforeAll(async () => {
  home = tempHome();
  mkdirSync(join(home, 'odd'));
  mkdirSync(join(home, 'target'));
  writeFileSync(inHome('odd', EIGHTY), 'eighty');
  writeFileSync(inHome('odd', FF), 'ff');
  writeFileSync(inHome('odd', CUT), 'cut');
  mkdirSync(inHome('odd', FOLDER));
  writeFileSync(bytes([...inHome('odd', FOLDER)], '/inside.txt'), 'in');
  ({ server, browser, page } = await openApp(home, pageErrors));
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

const names = (side: 'left' | 'right') => page.$$eval(`.panel.${side} .row .nm`, (els) => els.map((e) => e.textContent ?? ''));

// Moves the active panel's cursor onto `name` with the arrow keys.
async function cursorTo(side: 'left' | 'right', name: string): Promise<void> {
  await page.keyboard.press('Home');
  for (let i = 0; i < 10 && (await page.textContent(`.panel.${side} .row.cur .nm`)) !== name; i++) await page.keyboard.press('ArrowDown');
  expect(await page.textContent(`.panel.${side} .row.cur .nm`)).toBe(name);
}

async function enter(side: 'left' | 'right', name: string): Promise<void> {
  await cursorTo(side, name);
  await page.keyboard.press('Enter');
  await page.waitForFunction(([s, n]) => document.querySelector(`.panel.${s} .hdr .path`)?.textContent?.endsWith('/' + n), [side, name]);
}

// Presses the keys of a command on the entry under the cursor and the answer to its question.
async function answer(keys: string, ...typed: string[]): Promise<void> {
  await page.keyboard.press(keys);
  await page.waitForSelector('.overlay .dialog');
  for (const key of typed) await page.keyboard.press(key);
  await page.waitForFunction(() => document.querySelector('.overlay') === null);
}

describe('names that are not UTF-8 in Chromium', () => {
  it('are shown with U+FFFD, viewed, copied, moved, renamed and deleted', async () => {
    await page.keyboard.press('Tab');
    await enter('right', 'target');
    await page.keyboard.press('Tab');
    await enter('left', 'odd');
    expect(await names('left')).toEqual(['..', 'd\uFFFD', 'a\uFFFD', 'b\uFFFD', 'c\uFFFD\uFFFD']);

    await cursorTo('left', 'a\uFFFD');
    await page.keyboard.press('F3');
    await page.waitForFunction(() => document.querySelector('.v-text')?.textContent === 'eighty');
    expect(await page.textContent('.v-title')).toContain('a\uFFFD');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.querySelector('.v-text') === null);

    await answer('F5', 'Enter');
    await expect.poll(() => names('right')).toEqual(['..', 'a\uFFFD']);
    expect(readFileSync(inHome('target', EIGHTY), 'utf8')).toBe('eighty');

    await cursorTo('left', 'b\uFFFD');
    await answer('F6', 'Enter');
    await expect.poll(() => names('right')).toEqual(['..', 'a\uFFFD', 'b\uFFFD']);
    expect(readFileSync(inHome('target', FF), 'utf8')).toBe('ff');

    await cursorTo('left', 'c\uFFFD\uFFFD');
    await page.keyboard.press('Shift+F6');
    // the field shows the name as the panel does, and what is kept of it keeps its bytes
    expect(await page.inputValue('.overlay .dialog input')).toBe('c\uFFFD\uFFFD');
    for (const key of ['End', 'x', 'Enter']) await page.keyboard.press(key);
    await page.waitForFunction(() => document.querySelector('.overlay') === null);
    await expect.poll(() => names('left')).toContain('c\uFFFD\uFFFDx');
    expect(readFileSync(inHome('odd', bytes('c', [0xe2, 0x82], 'x')), 'utf8')).toBe('cut');

    await cursorTo('left', 'd\uFFFD');
    await answer('Shift+F8', 'Enter');
    await expect.poll(() => names('left')).toEqual(['..', 'a\uFFFD', 'c\uFFFD\uFFFDx']);
    expect(onDisk('odd')).toEqual([EIGHTY, bytes('c', [0xe2, 0x82], 'x')].map((b) => b.toString('hex')).sort());
    expect(onDisk('target')).toEqual([EIGHTY, FF].map((b) => b.toString('hex')).sort());
    expect(pageErrors).toEqual([]);
  });
});
