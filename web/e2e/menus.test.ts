// The menu bar, the palette, the key map editor and the F1 help, driven by keyboard and mouse in
// Chromium against the loopback server.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { normalizeCombo } from '../src/menus/keys';
import { menuNames } from '../src/menus/menu_names';
import { commandTable } from '../src/commands/table';
import { appStarted, openApp, tempHome, type Server } from './support';

let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  const home = tempHome();
  mkdirSync(join(home, 'sub'));
  for (const name of ['a.txt', 'b.txt', '.hidden']) writeFileSync(join(home, name), name);
  ({ server, browser, page } = await openApp(home, pageErrors));
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

const marked = () => page.$$eval('.panel.left .row.sel .nm', (els) => els.map((e) => e.textContent));
const leftNames = () => page.$$eval('.panel.left .row .nm', (els) => els.map((e) => e.textContent));

// Moves the highlight of the open menu down to the entry with this title, by keyboard.
async function downTo(title: string): Promise<void> {
  const titles = await page.$$eval('.menu-drop .mi-title', (els) => els.map((e) => e.textContent));
  expect(titles).toContain(title);
  for (let i = 0; i < titles.indexOf(title); i++) await page.keyboard.press('ArrowDown');
  expect(await page.textContent('.menu-item.on .mi-title')).toBe(title);
}

async function toastSays(text: string): Promise<void> {
  await page.waitForFunction((t) => document.querySelector('.toast.show')?.textContent === t, text);
}

describe('menus, palette, key map editor and help', () => {
  it('F9 opens Files; Left wraps to Help; a menu drops down under its name; arrows and Enter run a row', async () => {
    await page.keyboard.press('F9');
    await page.waitForSelector('.menu-overlay');
    expect([await page.textContent('.menu-name.on'), await page.isVisible('.topmenu')]).toEqual(['Files', false]);
    await page.keyboard.press('ArrowLeft');
    expect(await page.textContent('.menu-name.on')).toBe('Help');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    const [name, drop, topName] = await page.evaluate(() =>
      ['.menu-name.on', '.menu-drop', '.topmenu .mb:nth-child(2)'].map((s) => document.querySelector(s)!.getBoundingClientRect().toJSON()),
    );
    expect([Math.round(drop.left), Math.round(name.left), Math.round(name.top)]).toEqual([Math.round(name.left), Math.round(topName.left), Math.round(topName.top)]);
    await downTo('Select all');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.menu-overlay', { state: 'detached' });
    await expect.poll(marked).toEqual(['sub', 'a.txt', 'b.txt']);
    expect(await page.isVisible('.topmenu')).toBe(true);
    await page.keyboard.press('F9');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.menu-overlay', { state: 'detached' });
    expect(await marked()).toEqual(['sub', 'a.txt', 'b.txt']);
    await page.keyboard.press('Escape');
    await expect.poll(marked).toEqual([]);
  });

  it('the palette shows a keyless row by its title alone, filters by title and runs the choice', async () => {
    await page.keyboard.press('Control+Shift+P');
    await page.waitForSelector('.picker-dlg .pick-in');
    await page.keyboard.type('keyboard');
    const rows = () => page.$$eval('.pick-row', (els) => els.map((e) => [e.querySelector('.pick-label')?.textContent, e.querySelector('.pick-hint')?.textContent ?? '']));
    await expect.poll(rows).toEqual([['Edit keyboard shortcuts', '']]);
    await page.fill('.pick-in', '');
    await page.keyboard.type('invert sel');
    await expect.poll(rows).toEqual([['Invert selection', 'Num*']]);
    await page.keyboard.press('Enter');
    await expect.poll(marked).toEqual(['sub', 'a.txt', 'b.txt']);
    await page.keyboard.press('Escape');
    await expect.poll(marked).toEqual([]);
  });

  // Config > Edit keyboard shortcuts, through the palette.
  async function openKeymapEditor(): Promise<void> {
    await page.keyboard.press('Alt+P');
    await page.waitForSelector('.picker-dlg .pick-in');
    await page.keyboard.type('keyboard shortcuts');
    await page.keyboard.press('Enter');
    await page.waitForSelector('textarea.keymap-ta');
  }

  it('a typo in the key map editor keeps the editor open with the text as typed and says why in it', async () => {
    await openKeymapEditor();
    const typed = '{"view.hidden": ["F6"],, "copy": ["F5"]}';
    await page.keyboard.press('Control+A');
    await page.keyboard.type(typed);
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.form-error')?.textContent?.startsWith('Could not save shortcuts: '));
    expect(await page.inputValue('.keymap-ta')).toBe(typed);
    expect(await page.evaluate(() => document.activeElement?.classList.contains('keymap-ta'))).toBe(true);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.overlay', { state: 'detached' });
    expect(await page.$$eval('.toast', (els) => els.map((e) => e.textContent))).not.toContain('Shortcuts saved.');
  });

  it('a rebinding saved in the editor works after a reload, and Reset to defaults brings the old key back', async () => {
    await openKeymapEditor();
    expect(await page.evaluate(() => document.activeElement?.classList.contains('keymap-ta'))).toBe(true);
    expect(JSON.parse(await page.inputValue('.keymap-ta'))['view.hidden']).toEqual(['Ctrl+H']);
    await page.keyboard.press('Control+A');
    await page.keyboard.type('{"view.hidden": ["F6"]}');
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Save');
    await page.keyboard.press('Enter');
    await toastSays('Shortcuts saved. F6 now runs "Show / hide hidden files" instead of "Move to other panel".');

    await page.reload();
    await appStarted(page);
    await page.keyboard.press('Control+H');
    await page.keyboard.press('F6');
    await toastSays('Hidden files shown.');
    expect(await leftNames()).toContain('.hidden');

    await page.keyboard.press('F9');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    expect(await page.textContent('.menu-name.on')).toBe('Config');
    await downTo('Edit keyboard shortcuts');
    await page.keyboard.press('Enter');
    await page.waitForSelector('textarea.keymap-ta');
    await page.click('.dlg-btns button.danger');
    await toastSays('Shortcuts reset to defaults.');
    await page.keyboard.press('F6');
    await page.waitForSelector('.dialog >> text=Move (F6)');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.dialog', { state: 'detached' });
    await page.keyboard.press('Control+H');
    await toastSays('Hidden files hidden.');
    expect(await leftNames()).not.toContain('.hidden');
  });

  it('F1 lists every row of each menu with its keys, and the navigation keys', async () => {
    await page.keyboard.press('F1');
    await page.waitForSelector('.dialog .help');
    const shown = await page.$$eval('.help h3', (heads) =>
      heads.map((h) => [h.textContent, [...(h.nextElementSibling as HTMLTableElement).rows].map((r) => [r.cells[0].textContent, r.cells[1].textContent])]),
    );
    // the page runs on the desktop core here: the browser's own rows are not in its table
    const expected = menuNames
      .map((menu) => [menu, commandTable.filter((r) => r.menu === menu && !r.browserOnly).map((r) => [r.keys.map(normalizeCombo).join('  /  ') || '-', r.title])])
      .filter(([, rows]) => rows.length > 0);
    expect(shown.slice(0, -1)).toEqual(expected);
    expect(shown.at(-1)?.[0]).toBe('Navigation');
    expect(await page.textContent('.dlg-title')).toBe('Quorvastile help');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.dialog', { state: 'detached' });
    expect(pageErrors).toEqual([]);
  });
});
