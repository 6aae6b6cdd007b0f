// The page's layout zoomed in Chromium, where the page scales itself, in a window of the program's own size
// (1360 x 860), driven by the zoom keys: at every zoom step each panel shows four whole rows whose names keep
// their first eight characters, the top bar and all ten function keys stay inside the window and uncovered,
// and each F9 menu drops down under its own name, inside the window, its names laid over the top bar's; so
// at 150, 200 and 300 % in the default skin and in High Visibility, in English and in the languages with the
// longest menu names. A window resized leaves no list scrolled that was squeezed for a moment, and draws the
// rows at the height the skin gives them for the page's size.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { zoomLabel, zoomSteps } from '../src/ui/zoom';
import { menuNames } from '../src/menus/menu_names';
import { addHarness, appStarted, harnessScript, openApp, switchLanguage, type Server } from './support';
import { LEAST_ROWS, ZOOMED_FACTORS, ZOOMED_LANGUAGES, ZOOMED_SKINS, zoomedHome } from './zoomed_cases';

let server: Server;
let browser: Browser;
let page: Page;
let harness: string;
const pageErrors: string[] = [];

beforeAll(async () => {
  [harness, { server, browser, page }] = await Promise.all([harnessScript('zoomed_harness.ts'), openApp(zoomedHome(), pageErrors, {}, { width: 1360, height: 860 })]);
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

async function problemsAt(factor: number): Promise<string[]> {
  await zoomTo(factor);
  const at = zoomLabel(factor);
  const problems = [...(await page.evaluate((least) => window.qvLayout.layoutProblems(least), LEAST_ROWS)), ...(await misplacedMenus())];
  return problems.map((problem) => `${at} ${problem}`);
}

// The page in the skin and the language, as a user's earlier choices left them.
async function reopenIn(skin: string, language: string): Promise<void> {
  await page.evaluate(
    ([id, code]) => {
      localStorage.setItem('tolbrenix.skin', JSON.stringify(id));
      localStorage.setItem('tolbrenix.lang', JSON.stringify(code));
    },
    [skin, language],
  );
  await page.reload();
  await appStarted(page);
  await addHarness(page, harness);
}

// The window made `height` high, as a user's resize: the left list's height, scroll offset and rows' height.
async function leftListAt(height: number): Promise<{ height: number; top: number; rows: number }> {
  await page.setViewportSize({ width: 1360, height });
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return page.$eval('.panel.left .list', (el) => ({ height: el.clientHeight, top: el.scrollTop, rows: el.scrollHeight }));
}

describe('the layout zoomed in a browser', () => {
  it.each(['en', 'fr'])('keeps four whole rows in each panel, the top bar, the function keys and the F9 menus in reach at every zoom step (%s)', async (language) => {
    if (language !== 'en') {
      await switchLanguage(page, language);
      await addHarness(page, harness);
    }
    const problems: string[] = [];
    for (const factor of zoomSteps) problems.push(...(await problemsAt(factor)));
    // the zoom box, beside the command line on the shortest pages, back in the top bar
    await zoomTo(1);
    expect(await page.$$('.topbar .tb-zoom')).toHaveLength(1);
    await page.keyboard.press('Control+0');
    expect(problems).toEqual([]);
    expect(pageErrors).toEqual([]);
  });

  // A zoom step passes through a layout at the new size with the old size's classes, a list shorter than its
  // cursor needs for that moment.
  it('leaves no list scrolled that was squeezed for a moment', async () => {
    await reopenIn('talvern', 'en');
    await page.keyboard.press('Home');
    await page.keyboard.press('ArrowDown');
    const roomy = await leftListAt(300);
    // rows beyond the list's end, and the cursor's row (the second) in sight
    expect(roomy.rows).toBeGreaterThan(roomy.height);
    expect(roomy.top).toBe(0);
    expect((await leftListAt(160)).top).toBeGreaterThan(0);
    expect((await leftListAt(300)).top).toBe(0);
    await page.setViewportSize({ width: 1360, height: 860 });
    expect(pageErrors).toEqual([]);
  });

  // High Visibility's rows are lower on a very short page, which a window made smaller becomes too.
  it('draws the rows at the height the skin gives them on a page that became very short', async () => {
    await reopenIn('highvis', 'en');
    const short = await leftListAt(380);
    expect(short.rows).toBeGreaterThan(short.height);
    await page.keyboard.press('End');
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    // the last row at the list's foot, with no room for rows that are not there below it
    const below = await page.$eval('.panel.left .list', (list) => list.getBoundingClientRect().bottom - list.querySelector('.row.cur')!.getBoundingClientRect().bottom);
    expect(Math.abs(below)).toBeLessThan(1);
    await page.keyboard.press('Home');
    await page.setViewportSize({ width: 1360, height: 860 });
    expect(pageErrors).toEqual([]);
  });

  describe.each(ZOOMED_SKINS)('in the skin %s', (skin) => {
    it.each(ZOOMED_LANGUAGES)('in %s at 150, 200 and 300 per cent shows four whole rows with readable names, the keys, the top bar and the menus', async (language) => {
      await reopenIn(skin, language);
      const problems: string[] = [];
      for (const factor of ZOOMED_FACTORS) problems.push(...(await problemsAt(factor)));
      await page.keyboard.press('Control+0');
      expect(problems).toEqual([]);
      expect(pageErrors).toEqual([]);
    });
  });
});
