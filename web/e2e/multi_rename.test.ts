// The multi-rename tool against quorvastile-serve: Ctrl+M over 200 marked files, a mask with a counter,
// Enter to rename on disk, and Undo putting every old name back.
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openApp, tempHome, type Server } from './support';

const COUNT = 200;
const RUN_MS = 100_000;
const OLD_NAMES = Array.from({ length: COUNT }, (_, i) => `holiday ${i}: day.jpg`).sort();

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  home = tempHome();
  mkdirSync(join(home, 'pics'));
  for (const name of OLD_NAMES) writeFileSync(join(home, 'pics', name), name);
  ({ server, browser, page } = await openApp(home, pageErrors));
  await page.waitForSelector('.panel.left .row.cur');
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

const onDisk = () => readdirSync(join(home, 'pics')).sort();
const status = () => page.textContent('.mr-dlg .mr-status');

describe('Ctrl+M', () => {
  it('renames 200 marked files by pic_[C:3] and undo restores every name on disk', async () => {
    expect(await page.textContent('.panel.left .row.cur .nm')).toBe('pics');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelectorAll('.panel.left .row').length > 10);
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Control+m');
    await page.waitForSelector('.mr-dlg');
    // the mask field has the focus with its text selected: typing replaces it
    await page.keyboard.type('pic_[C:3]');
    await page.waitForFunction(() => document.querySelector('.mr-dlg .mr-status')?.textContent?.startsWith('200 files will be renamed'));
    expect(await page.$$eval('.mr-dlg tbody tr', (rows) => rows.length)).toBe(COUNT);
    await page.keyboard.press('Enter');
    // 400 moves through the core: give a busy machine its time
    await page.waitForFunction(() => document.querySelector('.mr-dlg .mr-status.good') !== null, undefined, { timeout: RUN_MS });
    expect(await status()).toBe('200 files renamed. Undo puts the old names back.');
    expect(onDisk()).toEqual(Array.from({ length: COUNT }, (_, i) => `pic_${String(i + 1).padStart(3, '0')}.jpg`));

    await page.click('.mr-dlg .mr-foot .btn:text-is("Undo")');
    await page.waitForFunction(() => document.querySelector('.mr-dlg .mr-status')?.textContent?.startsWith('Undo:'), undefined, { timeout: RUN_MS });
    expect(await status()).toBe('Undo: 200 files have their old names again.');
    expect(onDisk()).toEqual(OLD_NAMES);

    await page.keyboard.press('Escape');
    await page.waitForSelector('.mr-dlg', { state: 'detached' });
    expect(await page.$$eval('.panel.left .row.sel', (rows) => rows.length)).toBe(0);
    expect(pageErrors).toEqual([]);
  }, 3 * RUN_MS);
});
