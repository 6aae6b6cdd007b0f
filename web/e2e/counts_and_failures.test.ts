// Texts a user reads where counts, paths and failures meet, against quorvastile-serve: a count of one in
// the status line, properties and search; search hits as Linux paths; the go-to label; and an archive
// that is gone, told by the program's own failure text.
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openApp, tempHome, type Server } from './support';

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  home = tempHome();
  mkdirSync(join(home, 'one', 'inner'), { recursive: true });
  writeFileSync(join(home, 'one', 'only.txt'), 'x');
  symlinkSync(join(home, 'nowhere.dvx'), join(home, 'gone.dvx'));
  ({ server, browser, page } = await openApp(home, pageErrors));
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

const cursor = () => page.textContent('.panel.left .row.cur .nm');

async function cursorTo(name: string): Promise<void> {
  await page.keyboard.press('Home');
  for (let i = 0; i < 10 && (await cursor()) !== name; i++) await page.keyboard.press('ArrowDown');
  expect(await cursor()).toBe(name);
}

async function dialogTitled(title: string): Promise<void> {
  await page.waitForFunction((t) => document.querySelector('.overlay:last-child .dlg-title')?.textContent === t, title);
}

async function closeDialog(key = 'Escape'): Promise<void> {
  await page.keyboard.press(key);
  await page.waitForSelector('.overlay', { state: 'detached' });
}

async function search(pattern: string): Promise<void> {
  await page.keyboard.press('Alt+F7');
  await dialogTitled('Search (Alt+F7)');
  await page.keyboard.press('Control+a');
  await page.keyboard.type(pattern);
  await page.keyboard.press('Enter');
}

describe('counts, paths and failures as the user reads them', () => {
  it('counts one file and one folder as one, in the status line, properties and search', async () => {
    await cursorTo('one');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.panel.left .hdr .path')?.textContent?.endsWith('/one'));
    await expect.poll(() => page.textContent('.panel.left .st-main')).toBe('1 file (1 B), 1 folder');

    await cursorTo('only.txt');
    await page.keyboard.press('Alt+Enter');
    await dialogTitled('Properties');
    const props = (await page.textContent('.overlay pre.props')) ?? '';
    expect(props.split('\n').slice(-2)).toEqual(['Size:  1 B (1 byte)', 'Contains:  1 file, 0 folders']);
    await closeDialog('Enter');

    // the core reports its first folder and every 16th after it: one of the two here
    await search('*.none');
    await dialogTitled('Search');
    expect(await page.textContent('.overlay .msg')).toBe('Nothing found (1 folder searched).');
    await closeDialog('Enter');
  });

  it('lists search hits as paths from /, and labels go-to with the drive and one colon', async () => {
    await search('*');
    await page.waitForSelector('.pick-row');
    const labels = await page.$$eval('.pick-row .pick-label', (els) => els.map((e) => e.textContent));
    expect([...labels].sort()).toEqual([`${join(home, 'one', 'inner')}/`, join(home, 'one', 'only.txt')]);
    await closeDialog();

    await page.keyboard.press('Control+g');
    await dialogTitled('Go to path');
    expect(await page.textContent('.overlay .frow .lbl')).toBe('Path inside C:');
    await closeDialog();
  });

  it('Enter on an archive whose file is gone says "Not found"', async () => {
    await page.keyboard.press('Backspace');
    await page.waitForFunction((h) => document.querySelector('.panel.left .hdr .path')?.textContent === h, home);
    await cursorTo('gone.dvx');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.toast.show')?.textContent === 'Not found');
    expect(pageErrors).toEqual([]);
  });
});
