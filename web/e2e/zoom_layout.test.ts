// The page's layout zoomed in Chromium, where the page scales itself, in a window of the program's own size
// (1360 x 860), driven by the zoom keys: at every zoom step each panel shows rows, the top bar and all ten
// function keys stay inside the window and uncovered, and each F9 menu drops down under its own name, inside
// the window, its names laid over the top bar's; at 150, 200 and 300 % in the default skin and in High
// Visibility each panel shows whole rows whose names keep their first eight characters.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { zoomLabel, zoomSteps } from '../src/ui/zoom';
import { menuNames } from '../src/menus/menu_names';
import { addHarness, appStarted, harnessScript, openApp, switchLanguage, tempHome, type Server } from './support';

let server: Server;
let browser: Browser;
let page: Page;
let harness: string;
const pageErrors: string[] = [];

// Names that differ only after their second character, and enough entries to fill the rows in sight.
const ZOOMED_HOME_FOLDERS = ['Desktop', 'Documents', 'Downloads', 'Music', 'Pictures', 'Projects', 'Videos'];

beforeAll(async () => {
  const home = tempHome();
  for (const folder of ZOOMED_HOME_FOLDERS) mkdirSync(join(home, folder));
  writeFileSync(join(home, 'holiday-photos-2026.zip'), 'x'.repeat(3000));
  [harness, { server, browser, page }] = await Promise.all([harnessScript('zoomed_harness.ts'), openApp(home, pageErrors, {}, { width: 1360, height: 860 })]);
  await addHarness(page, harness);
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

async function zoomTo(factor: number): Promise<void> {
  const shown = () => page.textContent('.zoom-pct');
  for (let i = 0; i < zoomSteps.length && (await shown()) !== zoomLabel(factor); i++) {
    const current = Number((await shown())!.replace('%', '')) / 100;
    await page.keyboard.press(current < factor ? 'Control+Equal' : 'Control+Minus');
    await page.waitForFunction((before) => document.querySelector('.zoom-pct')?.textContent !== before, zoomLabel(current));
  }
  expect(await shown()).toBe(zoomLabel(factor));
  // laid out again at the new size before it is measured
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

// Opens F9 and steps through the menus with Right, each once at its first entry and once at its last (End).
async function misplacedMenus(): Promise<string[]> {
  await page.keyboard.press('F9');
  await page.waitForSelector('.menu-drop');
  const problems: string[] = [];
  for (let index = 0; index < menuNames.length; index++) {
    problems.push(...(await page.evaluate((at) => window.qvLayout.menuProblems(at, false), index)));
    await page.keyboard.press('End');
    problems.push(...(await page.evaluate((at) => window.qvLayout.menuProblems(at, true), index)));
    await page.keyboard.press('ArrowRight');
  }
  await page.keyboard.press('Escape');
  await page.waitForSelector('.menu-overlay', { state: 'detached' });
  return problems;
}

async function problemsAt(factor: number, leastRows: number): Promise<string[]> {
  await zoomTo(factor);
  const at = zoomLabel(factor);
  const problems = [...(await page.evaluate((least) => window.qvLayout.layoutProblems(least), leastRows)), ...(await misplacedMenus())];
  return problems.map((problem) => `${at} ${problem}`);
}

// The page in English and the skin, as a user's earlier choices left them.
async function reopenIn(skin: string): Promise<void> {
  await page.evaluate((id) => {
    localStorage.setItem('tolbrenix.skin', JSON.stringify(id));
    localStorage.setItem('tolbrenix.lang', JSON.stringify('en'));
  }, skin);
  await page.reload();
  await appStarted(page);
  await addHarness(page, harness);
}

describe('the layout zoomed in a browser', () => {
  it.each(['en', 'fr'])('keeps rows in each panel, the top bar, the function keys and the F9 menus in reach at every zoom step (%s)', async (language) => {
    if (language !== 'en') {
      await switchLanguage(page, language);
      await addHarness(page, harness);
    }
    const problems: string[] = [];
    for (const factor of zoomSteps) problems.push(...(await problemsAt(factor, 1)));
    await page.keyboard.press('Control+0');
    expect(problems).toEqual([]);
    expect(pageErrors).toEqual([]);
  });

  // 300 % of 860 pixels leaves High Visibility's 36-pixel rows the room for two beside its bars.
  it.each([
    ['talvern', [4, 4, 4]],
    ['highvis', [4, 4, 2]],
  ])('at 150, 200 and 300 %% in the skin %s shows whole rows with readable names', async (skin, leastRows) => {
    await reopenIn(skin);
    const problems: string[] = [];
    for (const [index, factor] of [1.5, 2, 3].entries()) problems.push(...(await problemsAt(factor, leastRows[index])));
    await page.keyboard.press('Control+0');
    expect(problems).toEqual([]);
    expect(pageErrors).toEqual([]);
  });
});
