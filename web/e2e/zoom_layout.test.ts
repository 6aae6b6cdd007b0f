// The window's layout at every zoom step, in a window of the program's own size (1360 x 860), driven by the
// zoom keys in Chromium: the top bar keeps every button inside the window, the function keys show their
// labels whole, and each F9 menu drops down under its own name, inside the window, its names laid over
// the top bar's.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { zoomLabel, zoomSteps } from '../src/ui/zoom';
import { menuNames } from '../src/menus/menu_names';
import { openApp, switchLanguage, tempHome, type Server } from './support';

let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  ({ server, browser, page } = await openApp(tempHome(), pageErrors, {}, { width: 1360, height: 860 }));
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
}

// What of the top bar and the function-key bar a user cannot see or reach: a control outside the window,
// a label running past its key.
function outOfReach(): Promise<string[]> {
  return page.evaluate(() => {
    const problems: string[] = [];
    const outside = (r: DOMRect) => r.left < -0.5 || r.top < -0.5 || r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5;
    for (const el of document.querySelectorAll<HTMLElement>('.topbar .mb, .topbar button, .fnbar .fn')) {
      if (!el.checkVisibility()) continue;
      const what = el.title || el.textContent;
      if (outside(el.getBoundingClientRect())) problems.push(`${what}: outside the window`);
    }
    for (const fn of document.querySelectorAll<HTMLElement>('.fnbar .fn')) {
      const label = fn.querySelector('span')!;
      if (!fn.checkVisibility() || label.textContent === '') continue;
      const range = document.createRange();
      range.selectNodeContents(label);
      const text = range.getBoundingClientRect();
      const key = fn.getBoundingClientRect();
      if (text.left < key.left || text.right > key.right) problems.push(`${fn.textContent}: the label runs past its key`);
    }
    return problems;
  });
}

// Opens F9 and steps through the menus with Right: each drop-down must lie under its name (the name's
// width within the drop-down's, its top just below the names, which may take two lines) and inside the
// window, each name over the top bar's own.
async function misplacedMenus(): Promise<string[]> {
  await page.keyboard.press('F9');
  await page.waitForSelector('.menu-drop');
  const problems: string[] = [];
  for (let index = 0; index < menuNames.length; index++) {
    problems.push(
      ...(await page.evaluate((at) => {
        const rect = (selector: string) => document.querySelector(selector)!.getBoundingClientRect();
        const name = rect('.menu-name.on');
        const own = rect(`.topmenu .mb:nth-child(${at + 1})`);
        const names = rect('.topmenu');
        const drop = rect('.menu-drop');
        const what = document.querySelector('.menu-name.on')!.textContent;
        const out: string[] = [];
        if (Math.abs(name.left - own.left) > 1 || Math.abs(name.top - own.top) > 1) out.push(`${what}: the name is not over the top bar's`);
        if (drop.left > name.left + 1 || drop.right < name.right - 1) out.push(`${what}: the drop-down is not under its name`);
        if (drop.top < name.bottom - 1 || drop.top > names.bottom + 24) out.push(`${what}: the drop-down does not start below the names`);
        if (drop.left < 0 || drop.right > innerWidth || drop.bottom > innerHeight) out.push(`${what}: the drop-down leaves the window`);
        return out;
      }, index)),
    );
    await page.keyboard.press('ArrowRight');
  }
  await page.keyboard.press('Escape');
  await page.waitForSelector('.menu-overlay', { state: 'detached' });
  return problems;
}

describe('the layout at every zoom step', () => {
  it.each(['en', 'fr'])('keeps the top bar, the function keys and the F9 menus readable and in reach (%s)', async (language) => {
    if (language !== 'en') await switchLanguage(page, language);
    const problems: string[] = [];
    for (const factor of zoomSteps) {
      await zoomTo(factor);
      const at = zoomLabel(factor);
      problems.push(...(await outOfReach()).map((p) => `${at} ${p}`));
      problems.push(...(await misplacedMenus()).map((p) => `${at} ${p}`));
    }
    await page.keyboard.press('Control+0');
    expect(problems).toEqual([]);
    expect(pageErrors).toEqual([]);
  });
});
