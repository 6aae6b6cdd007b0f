// What a user does on the panels with the keyboard, for end-to-end tests: making a panel active,
// moving its cursor onto a name, entering a folder or an archive, going up, and waiting for the path a
// panel shows, a dialog, a report's toast or its box of problems.
import type { Page } from 'playwright-core';

export type Side = 'left' | 'right';

const WAIT_MS = 60_000;

export function panelKeys(page: Page) {
  const names = (side: Side) => page.$$eval(`.panel.${side} .row .nm`, (els) => els.map((e) => e.textContent ?? ''));
  const pathOf = (side: Side) => page.textContent(`.panel.${side} .hdr .path`);

  async function focusPanel(side: Side): Promise<void> {
    if (await page.$(`.panel.${side}.active`)) return;
    await page.keyboard.press('Tab');
    await page.waitForSelector(`.panel.${side}.active`);
  }

  async function cursorTo(side: Side, name: string): Promise<void> {
    await focusPanel(side);
    await page.waitForFunction(([s, n]) => [...document.querySelectorAll(`.panel.${s} .row .nm`)].some((e) => e.textContent === n), [side, name]);
    await page.keyboard.press('Home');
    for (let i = 0; i < 40; i++) {
      if ((await page.textContent(`.panel.${side} .row.cur .nm`)) === name) return;
      await page.keyboard.press('ArrowDown');
    }
    throw new Error(`no row ${name} in the ${side} panel: ${(await names(side)).join(', ')}`);
  }

  function pathIs(side: Side, path: string): Promise<unknown> {
    return page.waitForFunction(([s, p]) => document.querySelector(`.panel.${s} .hdr .path`)?.textContent === p, [side, path]);
  }

  async function enter(side: Side, name: string): Promise<void> {
    const path = await pathOf(side);
    await cursorTo(side, name);
    await page.keyboard.press('Enter');
    await pathIs(side, `${path === '/' ? '' : path}/${name}`);
  }

  // Up (Backspace) until the panel shows `path`.
  async function upTo(side: Side, path: string): Promise<void> {
    await focusPanel(side);
    for (let i = 0; i < 10 && (await pathOf(side)) !== path; i++) {
      const before = await pathOf(side);
      await page.keyboard.press('Backspace');
      await page.waitForFunction(([s, p]) => document.querySelector(`.panel.${s} .hdr .path`)?.textContent !== p, [side, before]);
    }
    await pathIs(side, path);
  }

  async function dialogTitled(title: string): Promise<void> {
    await page.waitForFunction((t) => document.querySelector('.overlay:last-child .dlg-title')?.textContent === t, title, { timeout: WAIT_MS });
  }

  function toastIs(text: string): Promise<unknown> {
    return page.waitForFunction((t) => document.querySelector('.toast.show')?.textContent === t, text, { timeout: WAIT_MS });
  }

  // The lines of the report box titled `title`, which is then closed.
  async function problems(title: string): Promise<string[]> {
    await dialogTitled(title);
    const lines = await page.$$eval('.overlay:last-child .msg p', (els) => els.map((e) => e.textContent ?? ''));
    await page.keyboard.press('Enter');
    await page.waitForFunction((t) => document.querySelector('.overlay:last-child .dlg-title')?.textContent !== t, title);
    return lines;
  }

  // The last toast's text goes, so that the next one is seen as new.
  async function clearToast(): Promise<void> {
    await page.evaluate(() => document.querySelector('.toast')?.replaceChildren());
  }

  // F5 or F6 of the item under the cursor, its name taken as it is.
  async function copyOver(keys: 'F5' | 'F6'): Promise<void> {
    await clearToast();
    await page.keyboard.press(keys);
    await dialogTitled(keys === 'F5' ? 'Copy (F5)' : 'Move (F6)');
    await page.keyboard.press('Enter');
  }

  return { names, focusPanel, cursorTo, pathIs, enter, upTo, dialogTitled, clearToast, toastIs, problems, copyOver };
}
