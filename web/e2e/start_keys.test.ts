// Keys pressed as soon as a load of the page shows its panels, in Chromium against the loopback server: the other
// panel's stored place is a large folder, still being listed when the first panel shows. Typing "cd FOLDER",
// the arrows down to a zip and Enter, each as the page shows the one before, enters the zip every time.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { zipSync } from 'fflate';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { panelKeys } from './panel_keys';
import { appStarted, openApp, tempHome, type Server } from './support';
import type { Browser, Page } from 'playwright-core';

const LARGE_FOLDER_FILES = 30_000;
const LOADS = 10;

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  home = tempHome();
  mkdirSync(join(home, 'large'));
  for (let i = 0; i < LARGE_FOLDER_FILES; i++) writeFileSync(join(home, 'large', `f${i}`), '');
  mkdirSync(join(home, 'work'));
  for (const name of ['a1', 'a2', 'a3']) mkdirSync(join(home, 'work', name));
  writeFileSync(join(home, 'work', 'b.txt'), 'b');
  writeFileSync(join(home, 'work', 'c.zip'), zipSync({ 'inner.txt': new TextEncoder().encode('inside') }));
  ({ server, browser, page } = await openApp(home, pageErrors));
  const keys = panelKeys(page);
  await keys.enter('right', 'large');
  await keys.cursorTo('left', 'work');
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

const leftPath = () => page.textContent('.panel.left .hdr .path');
const leftCursor = () => page.textContent('.panel.left .row.cur .nm');

it(`after each of ${LOADS} loads, "cd work", the arrows down to a zip and Enter, typed once the panels show, enter the zip`, async () => {
  const reached: string[] = [];
  for (let load = 0; load < LOADS; load++) {
    await page.reload();
    // as a user sees the page ready: the rows of the panel the keys go to
    await page.waitForSelector('.panel.left .row.cur');
    await page.keyboard.type('cd work');
    await page.keyboard.press('Enter');
    await page.waitForFunction((path) => document.querySelector('.panel.left .hdr .path')?.textContent === path, join(home, 'work'));
    // the cursor starts on the first row after ".."
    for (const name of ['a2', 'a3', 'b.txt', 'c.zip']) {
      await page.keyboard.press('ArrowDown');
      await page.waitForFunction((n) => document.querySelector('.panel.left .row.cur .nm')?.textContent === n, name);
    }
    await page.keyboard.press('Enter');
    await page.waitForFunction((path) => document.querySelector('.panel.left .hdr .path')?.textContent === path, join(home, 'work', 'c.zip'));
    reached.push(`${await leftPath()} ${await leftCursor()}`);
    // back where the next load starts: the home folder, the cursor on "work"
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await page.waitForFunction((path) => document.querySelector('.panel.left .hdr .path')?.textContent === path, home);
    await appStarted(page);
  }
  expect(reached).toEqual(Array.from({ length: LOADS }, () => `${join(home, 'work', 'c.zip')} inner.txt`));
  expect(pageErrors).toEqual([]);
});
