// One name pattern, two matchers: marking a group is matched by the page, a search on a desktop drive by
// the core. Against quorvastile-serve, both take the same names where letter case is not simple.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { panelKeys } from './panel_keys';
import { openApp, tempHome, type Server } from './support';

// a capital dotted I lower-cases to two characters; a long s and a capital sigma at the end do not
// lower-case to s and to the middle sigma
const NAMES = ['\u0130x', '\u017f', '\u039f\u0394\u039f\u03a3', 'plain.txt'];
const PATTERN = 'i?x s *\u03c3';

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  home = tempHome();
  mkdirSync(join(home, 'names'));
  for (const name of NAMES) writeFileSync(join(home, 'names', name), name);
  ({ server, browser, page } = await openApp(home, pageErrors));
  await page.waitForSelector('.panel.left .row.cur');
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

const marked = () => page.$$eval('.panel.left .row.sel .nm', (els) => els.map((e) => e.textContent ?? ''));

async function typeInto(title: string, text: string): Promise<void> {
  await panelKeys(page).dialogTitled(title);
  await page.keyboard.press('Control+a');
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

describe('name patterns in the page and in the core', () => {
  it('marking a group takes the names a search finds', async () => {
    await panelKeys(page).enter('left', 'names');
    await page.keyboard.press('NumpadAdd');
    await typeInto('Select group', PATTERN);
    await expect.poll(marked).toEqual(['\u0130x']);

    await page.keyboard.press('Alt+F7');
    await typeInto('Search (Alt+F7)', PATTERN);
    await page.waitForSelector('.pick-row');
    expect(await page.$$eval('.pick-row .pick-label', (els) => els.map((e) => e.textContent))).toEqual([join(home, 'names', '\u0130x')]);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.overlay', { state: 'detached' });
    expect(pageErrors).toEqual([]);
  });
});
