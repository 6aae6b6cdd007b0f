import { mkdirSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { appStarted, openApp, tempHome, type Server } from './support';

const MANY = 20_000;
const DEPTH = 50;
// "</b>" cannot be part of a Linux file name; an unclosed tag shows the same fault.
const LITERAL = '<b>x<i>y".txt';

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

function file(path: string, bytes: number, mtimeSeconds: number): void {
  writeFileSync(path, Buffer.alloc(bytes));
  utimesSync(path, mtimeSeconds, mtimeSeconds);
}

beforeAll(async () => {
  home = tempHome();
  mkdirSync(join(home, 'sub'));
  file(join(home, 'sub', 'inner.txt'), 1, 1_600_000_000);
  mkdirSync(join(home, 'many'));
  mkdirSync(join(home, 'zdeep', ...Array.from({ length: DEPTH }, (_, i) => `level-${String(i + 1).padStart(2, '0')}`)), { recursive: true });
  // A folder whose name ends in the byte 0xFF, which is not UTF-8.
  const odd = Buffer.concat([Buffer.from(join(home, 'zdeep', 'odd')), Buffer.from([0xff])]);
  mkdirSync(odd);
  writeFileSync(Buffer.concat([odd, Buffer.from('/inside.txt')]), 'in');
  for (let i = 0; i < MANY; i++) writeFileSync(join(home, 'many', `f${i}.dat`), '');
  file(join(home, 'b.md'), 300, 1_600_000_300);
  file(join(home, 'a.txt'), 100, 1_600_000_200);
  file(join(home, 'c.bin'), 200, 1_600_000_100);
  file(join(home, LITERAL), 0, 1_600_000_000);
  ({ server, browser, page } = await openApp(home, pageErrors));
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

function names(side: 'left' | 'right'): Promise<string[]> {
  return page.$$eval(`.panel.${side} .row .nm`, (els) => els.map((e) => e.textContent ?? ''));
}

function cursor(side: 'left' | 'right'): Promise<string | null> {
  return page.textContent(`.panel.${side} .row.cur .nm`);
}

async function path(side: 'left' | 'right'): Promise<string | null> {
  return page.textContent(`.panel.${side} .hdr .path`);
}

describe('two panels on a temporary tree', () => {
  it('both panels show the home folder; names are text; Tab switches the active panel', async () => {
    expect([await path('left'), await path('right')]).toEqual([home, home]);
    expect(await names('left')).toEqual(['..', 'many', 'sub', 'zdeep', LITERAL, 'a.txt', 'b.md', 'c.bin']);
    expect(await page.$$eval('.panel .row .nm *', (els) => els.length)).toBe(0);
    expect(await page.getAttribute('.panel.left', 'class')).toContain('active');
    await page.keyboard.press('Tab');
    expect(await page.getAttribute('.panel.right', 'class')).toContain('active');
    await page.keyboard.press('Tab');
    expect(await page.getAttribute('.panel.left', 'class')).toContain('active');
  });

  it('Enter goes into a folder, Backspace comes back onto it, Insert marks and moves down', async () => {
    expect(await cursor('left')).toBe('many');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.panel.left .hdr .path')?.textContent?.endsWith('/sub'));
    expect(await names('left')).toEqual(['..', 'inner.txt']);
    await page.keyboard.press('Backspace');
    await page.waitForFunction((h) => document.querySelector('.panel.left .hdr .path')?.textContent === h, home);
    expect(await cursor('left')).toBe('sub');
    await page.keyboard.press('Insert');
    expect(await page.$$eval('.panel.left .row.sel .nm', (els) => els.map((e) => e.textContent))).toEqual(['sub']);
    expect(await cursor('left')).toBe('zdeep');
    expect(await page.textContent('.panel.left .st-main')).toBe('0 B marked in 0 files, 1 folder');
    await page.keyboard.press('Escape');
    expect(await page.$$eval('.panel.left .row.sel', (els) => els.length)).toBe(0);
  });

  it('sorts by each column head and by extension', async () => {
    const files = async () => (await names('left')).slice(4);
    await page.click('.panel.left .cols .c-size');
    await expect.poll(files).toEqual(['b.md', 'c.bin', 'a.txt', LITERAL]);
    await page.click('.panel.left .cols .c-date');
    await expect.poll(files).toEqual(['b.md', 'a.txt', 'c.bin', LITERAL]);
    await page.click('.panel.left .cols .c-date');
    await expect.poll(files).toEqual([LITERAL, 'c.bin', 'a.txt', 'b.md']);
    await page.keyboard.press('Control+F4');
    await page.waitForFunction(() => document.querySelector('.panel.left .cols .c-name')?.textContent === 'Name (ext) ▲');
    await expect.poll(files).toEqual(['c.bin', 'b.md', LITERAL, 'a.txt']);
    await page.click('.panel.left .cols .c-name');
    await page.click('.panel.left .cols .c-name');
    await expect.poll(() => page.textContent('.panel.left .cols .c-name')).toBe('Name ▼');
    await expect.poll(files).toEqual(['c.bin', 'b.md', 'a.txt', LITERAL]);
    await page.click('.panel.left .cols .c-name');
  });

  it('a folder of 20,000 files keeps under 100 row elements, also when scrolled to its end', async () => {
    await page.keyboard.press('Tab');
    await page.keyboard.press('Home');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.panel.right .hdr .path')?.textContent?.endsWith('/many'));
    expect(await page.textContent('.panel.right .st-main')).toBe(`${MANY} files (0 B), 0 folders`);
    expect(await page.$$eval('.panel.right .row', (els) => els.length)).toBeLessThan(100);
    await page.keyboard.press('End');
    await page.waitForFunction(() => document.querySelector('.panel.right .row.cur .nm')?.textContent === 'f19999.dat');
    expect(await page.$$eval('.panel.right .row', (els) => els.length)).toBeLessThan(100);
    expect(await page.$$eval('.row', (els) => els.length)).toBeLessThan(200);
  });

  it('a double-click enters a folder, and on ".." goes back onto it', async () => {
    const row = (name: string) => page.locator('.panel.left .row', { has: page.locator(`.nm:text-is("${name}")`) });
    await row('sub').dblclick();
    await page.waitForFunction(() => document.querySelector('.panel.left .hdr .path')?.textContent?.endsWith('/sub'));
    await row('..').dblclick();
    await page.waitForFunction((h) => document.querySelector('.panel.left .hdr .path')?.textContent === h, home);
    expect(await cursor('left')).toBe('sub');
  });

  it('the tab strip shows only with a second tab', async () => {
    const stripHeight = () => page.$eval('.panel.left .tabs', (el) => el.getBoundingClientRect().height);
    expect(await stripHeight()).toBe(0);
    await page.keyboard.press('Control+ArrowUp');
    await expect.poll(stripHeight).toBeGreaterThan(10);
    await page.keyboard.press('Control+ArrowDown');
    await expect.poll(stripHeight).toBe(0);
  });

  it(`a path ${DEPTH} folders deep is cut at its start: the current folder stays in view`, async () => {
    await page.keyboard.press('Home');
    await page.keyboard.press('End');
    await page.keyboard.press('Home');
    for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowDown');
    expect(await cursor('left')).toBe('zdeep');
    for (let level = 0; level <= DEPTH; level++) {
      const last = level === 0 ? 'zdeep' : `level-${String(level).padStart(2, '0')}`;
      await page.keyboard.press('Enter');
      await page.waitForFunction((end) => document.querySelector('.panel.left .hdr .path')?.textContent?.endsWith(end), '/' + last);
    }
    // Which characters of the path are drawn at the left and the right edge of the header's box.
    const seen = await page.$eval('.panel.left .hdr .path', (box) => {
      const edges = box.getBoundingClientRect();
      const offsetAt = (x: number) => document.caretRangeFromPoint(x, (edges.top + edges.bottom) / 2)?.startOffset ?? -1;
      const length = box.textContent!.length;
      return { startHidden: offsetAt(edges.left + 4) > 5, endShown: offsetAt(edges.right - 4) >= length - 1 };
    });
    expect(seen).toEqual({ startHidden: true, endShown: true });
  });

  it('the drive picker takes the panel to the home folder, and has no hint about forgetting local folders', async () => {
    await page.keyboard.press('Alt+F1');
    await page.waitForSelector('.overlay .pick-row');
    expect(await page.$('.overlay .pick-help')).toBeNull();
    await page.keyboard.press('Control+End');
    await page.keyboard.press('Enter');
    await page.waitForFunction((h) => document.querySelector('.panel.left .hdr .path')?.textContent === h, home);
  });

  it('a folder whose name is not UTF-8 is shown with U+FFFD, and entered', async () => {
    await page.keyboard.press('Home');
    for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.panel.left .hdr .path')?.textContent?.endsWith('/zdeep'));
    await page.keyboard.press('End');
    expect(await cursor('left')).toBe('odd\uFFFD');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.panel.left .hdr .path')?.textContent?.endsWith('/zdeep/odd\uFFFD'));
    expect(await names('left')).toEqual(['..', 'inside.txt']);
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await page.waitForFunction((h) => document.querySelector('.panel.left .hdr .path')?.textContent === h, home);
    // The right panel takes the keys again, as the tests before these left it.
    await page.keyboard.press('Tab');
  });

  it('the panels come back where they were after a reload', async () => {
    await page.keyboard.press('Tab');
    await page.keyboard.press('Home');
    await page.keyboard.press('Enter');
    await page.waitForFunction((h) => document.querySelector('.panel.left .hdr .path')?.textContent !== h, home);
    const before = [await path('left'), await path('right')];
    await page.reload();
    await appStarted(page);
    expect([await path('left'), await path('right')]).toEqual(before);
    expect(before[1]).toBe(home + '/many');
    expect(pageErrors).toEqual([]);
  });
});
