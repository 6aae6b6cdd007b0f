// The multi-rename tool against quorvastile-serve: Ctrl+M over 200 marked files, a mask with a counter,
// Enter to rename on disk, and Undo putting every old name back.
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openApp, tempHome, type Server } from './support';

const COUNT = 200;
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
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

const onDisk = (folder = 'pics') => readdirSync(join(home, folder)).sort();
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
    // the preview draws the rows in view: scrolled to its end, its last row is the 200th file's
    await page.$eval('.mr-dlg .mr-preview', (preview) => preview.scrollTo(0, preview.scrollHeight));
    await expect.poll(() => page.$$eval('.mr-dlg tbody .mr-new', (cells) => cells.at(-1)?.textContent)).toBe('pic_200.jpg');
    await page.keyboard.press('Enter');
    // 400 moves through the core: give a busy machine its time
    await page.waitForFunction(() => document.querySelector('.mr-dlg .mr-status.good') !== null);
    expect(await status()).toBe('200 files renamed. Undo puts the old names back.');
    expect(onDisk()).toEqual(Array.from({ length: COUNT }, (_, i) => `pic_${String(i + 1).padStart(3, '0')}.jpg`));

    await page.click('.mr-dlg .mr-foot .btn:text-is("Undo")');
    await page.waitForFunction(() => document.querySelector('.mr-dlg .mr-status')?.textContent?.startsWith('Undo:'));
    expect(await status()).toBe('Undo: 200 files have their old names again.');
    expect(onDisk()).toEqual(OLD_NAMES);

    await page.keyboard.press('Escape');
    await page.waitForSelector('.mr-dlg', { state: 'detached' });
    expect(await page.$$eval('.panel.left .row.sel', (rows) => rows.length)).toBe(0);
    expect(pageErrors).toEqual([]);
  });
});

describe('Ctrl+M as a user meets it', () => {
  // A fresh folder with these files, opened in the left panel with every file marked, and the tool open.
  async function openOn(folder: string, names: string[]): Promise<void> {
    mkdirSync(join(home, folder));
    for (const name of names) writeFileSync(join(home, folder, name), 'x');
    if (await page.$('.mr-dlg')) await page.keyboard.press('Escape');
    const listed = () => page.$$eval('.panel.left .row .nm', (rows) => rows.map((row) => row.textContent));
    // From the home folder or one of its folders.
    await page.keyboard.press((await listed()).includes('pics') ? 'Control+r' : 'Backspace');
    await page.waitForFunction((n) => [...document.querySelectorAll('.panel.left .row .nm')].some((e) => e.textContent === n), folder);
    await page.keyboard.press('Home');
    for (let i = 0; i < 20 && (await page.textContent('.panel.left .row.cur .nm')) !== folder; i++) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.waitForFunction(
      (wanted) => {
        const shown = [...document.querySelectorAll('.panel.left .row .nm')].map((e) => e.textContent);
        return wanted.every((name) => shown.includes(name));
      },
      names,
    );
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Control+m');
    await page.waitForSelector('.mr-dlg');
  }

  const fieldOf = (label: string) => `.mr-dlg .mr-row:has(.lbl:text-is("${label}")) input`;

  it('fits the window with its buttons in view, down to 1024 x 700', async () => {
    await openOn('a-fit', ['x.txt']);
    for (const viewport of [{ width: 1360, height: 860 }, { width: 1024, height: 700 }]) {
      await page.setViewportSize(viewport);
      const [dialog, close] = await page.evaluate(() =>
        ['.mr-dlg', '.mr-dlg .mr-foot .btn:last-child'].map((sel) => document.querySelector(sel)!.getBoundingClientRect().bottom),
      );
      expect([dialog, close].every((bottom) => bottom <= viewport.height), `${viewport.width} x ${viewport.height}: ${dialog}`).toBe(true);
    }
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.keyboard.press('Escape');
  });

  it('takes the characters a Linux name may hold, also in names that already hold them', async () => {
    await openOn('b-chars', ['plain.txt', 'q"uote|d.txt']);
    await page.keyboard.type('[N]:x');
    await expect.poll(status).toBe("2 files will be renamed. Press 'Start!' to rename.");
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.mr-dlg .mr-status.good') !== null);
    expect(onDisk('b-chars')).toEqual(['plain:x.txt', 'q"uote|d:x.txt']);
    await page.keyboard.press('Escape');
  });

  it('keeps the keys after a click on Start refused for flagged names, or on the text of the dialog', async () => {
    await openOn('d-refused', ['one.txt', 'two.txt']);
    await page.keyboard.type('same');
    await expect.poll(status).toBe('2 names cannot be used (red): fix the mask.');
    const clickOn = async (selector: string) => {
      const box = (await page.locator(selector).boundingBox())!;
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    };
    await clickOn('.mr-dlg .mr-foot .btn.primary');
    await page.keyboard.type('[N]');
    await expect.poll(status).toBe("2 files will be renamed. Press 'Start!' to rename.");
    await clickOn('.mr-dlg .mr-status');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.mr-dlg', { state: 'detached' });
    expect(onDisk('d-refused')).toEqual(['one.txt', 'two.txt']);
  });

  it('compiles an expression as typed and, after Enter in "Replace with:", says what was renamed', async () => {
    await openOn('c-regex', ['a-b.txt', 'x_y.txt']);
    await page.keyboard.type('[N]');
    await page.click('.mr-dlg .row-chk:has-text("RegEx") input');
    await page.fill(fieldOf('Search for:'), 'a\\-b|x\\_y');
    await page.click(fieldOf('Replace with:'));
    await page.keyboard.type('c{$&');
    await expect.poll(status).toBe("2 files will be renamed. Press 'Start!' to rename.");
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.mr-dlg .mr-status.good') !== null);
    expect(await status()).toBe('2 files renamed. Undo puts the old names back.');
    expect(onDisk('c-regex')).toEqual(['c{a-b.txt', 'c{x_y.txt']);
    await page.keyboard.press('Escape');
  });
});
