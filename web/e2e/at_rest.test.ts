// Windows left open over the panels in Chromium: the viewer, the editor and a dialog give the page nothing to
// draw again and again. No filter over what lies behind them (it is computed anew at every repaint inside,
// a blinking caret's too), no animation that runs for ever, and a field's caret that stops blinking a while
// after the last key.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { openApp, tempHome, type Server } from './support';

let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  const home = tempHome();
  writeFileSync(join(home, 'notes.txt'), 'one\ntwo\n');
  ({ server, browser, page } = await openApp(home, pageErrors));
});

// A case that failed leaves no window over the panels for the next one.
afterEach(async () => {
  for (let i = 0; i < 3 && (await page.$('.overlay')); i++) await page.keyboard.press('Escape');
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

describe('left open', () => {
  it.each([
    { key: 'F3', overlay: 'overlay viewer' },
    { key: 'F4', overlay: 'overlay viewer editor' },
    { key: 'F7', overlay: 'overlay' },
  ])('$key ($overlay) neither filters the panels behind it nor animates for ever', async ({ key, overlay }) => {
    expect(await page.textContent('.panel.left .row.cur .nm')).toBe('notes.txt');
    await page.keyboard.press(key);
    await page.waitForFunction((cls) => document.querySelector('.overlay')?.className === cls, overlay);
    const drawn = await page.evaluate(() => ({
      filter: getComputedStyle(document.querySelector('.overlay')!).backdropFilter,
      endless: document.getAnimations().filter((animation) => animation.effect?.getTiming().iterations === Infinity).length,
    }));
    expect(drawn).toEqual({ filter: 'none', endless: 0 });
    await page.keyboard.press('Escape');
    await page.waitForSelector('.overlay', { state: 'detached' });
    expect(pageErrors).toEqual([]);
  });

  it("stops the blinking of a dialog's caret ten seconds after the last key, and blinks again at the next", async () => {
    await page.keyboard.press('F7');
    await page.waitForSelector('.dialog input:focus');
    const blinking = () => page.evaluate(() => getComputedStyle(document.activeElement!).getPropertyValue('caret-animation'));
    expect(await blinking()).toBe('auto');
    await page.waitForFunction(() => document.documentElement.classList.contains('caret-rest'));
    expect(await blinking()).toBe('manual');
    await page.keyboard.type('x');
    expect([await blinking(), await page.inputValue('.dialog input')]).toEqual(['auto', 'x']);
    await page.keyboard.press('Escape');
  });
});
