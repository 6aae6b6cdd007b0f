// A place the panels were left in whose drive no longer answers does not hold the page's start, by keyboard
// against quorvastile-serve: the test host holds back the listing of a folder that holds ".held-listing", as a
// network mount whose server is gone never answers. The panel starts at the start drive's root, and the keys work.
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { panelKeys } from './panel_keys';
import { appStarted, openApp, tempHome, type Server } from './support';

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  home = tempHome();
  mkdirSync(join(home, 'silent'));
  ({ server, browser, page } = await openApp(home, pageErrors));
});

afterAll(async () => {
  // lets the held listing end
  rmSync(join(home, 'silent', '.held-listing'), { force: true });
  await browser?.close();
  server?.process.kill();
  expect(pageErrors).toEqual([]);
});

it('starts at the start drive root when the stored place does not answer', async () => {
  const keys = panelKeys(page);
  await keys.upTo('left', home);
  await keys.enter('left', 'silent');
  writeFileSync(join(home, 'silent', '.held-listing'), '');
  await page.reload();
  await appStarted(page);
  await keys.pathIs('left', '/');
  await page.keyboard.press('Tab');
  await page.waitForSelector('.panel.right.active');
  await keys.pathIs('right', home);
});
