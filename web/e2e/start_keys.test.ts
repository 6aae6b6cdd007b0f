// Keys pressed as soon as a load of the page shows its panels, in Chromium against the loopback server: the other
// panel's stored place is a large folder, still being listed when the first panel shows. Typing "cd FOLDER",
// the arrows down to a zip and Enter, each as the page shows the one before, enters the zip every time. Keys typed
// while the page starts go, once it has, to what has the keyboard when their turn comes: the name and Enter
// typed after F7 to the new folder's prompt, while an Enter typed after F8 answers no question.
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { zipSync } from 'fflate';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { panelKeys } from './panel_keys';
import { appStarted, openApp, tempHome, type Server } from './support';
import type { Browser, Page } from 'playwright-core';

const LARGE_FOLDER_FILES = 30_000;
const LOADS = 20;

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

describe('keys typed while the page starts', () => {
  // The test host holds the listing of a folder that holds this entry until it is gone.
  const HOLD = '.held-listing';
  const keys = () => panelKeys(page);

  // The right panel's stored place is a folder whose listing is held back, so the page is still starting while
  // the keys are typed; then the listing comes and the start ends.
  async function typedWhileStarting(typed: readonly string[]): Promise<void> {
    writeFileSync(join(home, 'held', HOLD), '');
    await page.reload();
    await page.waitForSelector('#app.starting');
    for (const key of typed) await page.keyboard.press(key);
    expect(await page.$('#app.starting')).not.toBeNull();
    rmSync(join(home, 'held', HOLD));
    await appStarted(page);
  }

  it.each([
    ['F7, a name and Enter make the folder', ['F7', 'n', 'd', '0', 'Enter'], null],
    ['F8 and Enter answer no question: the file stays, the question waits', ['F8', 'Enter'], 'Delete'],
  ])('%s', async (_, typed, question) => {
    mkdirSync(join(home, 'held'), { recursive: true });
    await keys().upTo('right', home);
    await keys().enter('right', 'held');
    await keys().place('left', home, ['work']);
    await keys().cursorTo('left', 'b.txt');
    await typedWhileStarting(typed);
    if (question) {
      await keys().dialogTitled(question);
      await page.keyboard.press('Escape');
      expect(existsSync(join(home, 'work', 'b.txt'))).toBe(true);
    } else {
      await expect.poll(() => existsSync(join(home, 'work', 'nd0')), { timeout: 5000 }).toBe(true);
    }
    await page.waitForSelector('.overlay', { state: 'detached' });
    expect(pageErrors).toEqual([]);
  });
});
