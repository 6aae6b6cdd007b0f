// What a user does on the panels with the keyboard, for end-to-end tests: making a panel active,
// moving its cursor onto a name, entering a folder or an archive, going up, copying and moving, and
// waiting for the path a panel shows, a dialog, a report's toast or the box that follows a question.
import type { Page } from 'playwright-core';

export type Side = 'left' | 'right';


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
    await page.waitForFunction((s) => document.querySelector(`.panel.${s} .row.cur`) === document.querySelector(`.panel.${s} .row`), side);
    // each key's move is seen before the next: a busy page draws late
    for (let i = 0; i < 40; i++) {
      const shown = await page.textContent(`.panel.${side} .row.cur .nm`);
      if (shown === name) return;
      await page.keyboard.press('ArrowDown');
      await page.waitForFunction(([s, before]) => document.querySelector(`.panel.${s} .row.cur .nm`)?.textContent !== before, [side, shown] as const);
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
    await page.waitForFunction((t) => document.querySelector('.overlay:last-child .dlg-title')?.textContent === t, title);
  }

  function toastIs(text: string): Promise<unknown> {
    return page.waitForFunction((t) => document.querySelector('.toast.show')?.textContent === t, text);
  }

  // How an operation ended: the title and lines of the next box that is not the question of a copy or
  // a move (then closed), or the text of a toast.
  async function reportBox(): Promise<{ title: string; lines: string[] }> {
    const ended = await page.waitForFunction(
      (questions) => {
        const title = document.querySelector('.overlay:last-child .dlg-title')?.textContent;
        if (title && !questions.includes(title)) {
          return { title, lines: [...document.querySelectorAll('.overlay:last-child .msg p')].map((e) => e.textContent ?? '') };
        }
        const toast = document.querySelector('.toast.show')?.textContent;
        return toast ? { title: toast, lines: [] } : null;
      },
      ['Copy (F5)', 'Move (F6)'],
    );
    const report = (await ended.jsonValue()) as { title: string; lines: string[] };
    if (report.lines.length > 0) {
      await page.keyboard.press('Escape');
      await page.waitForFunction((t) => document.querySelector('.overlay:last-child .dlg-title')?.textContent !== t, report.title);
    }
    return report;
  }

  // The lines of the report's problem box titled `title`, which is then closed.
  async function problems(title: string): Promise<string[]> {
    await dialogTitled(title);
    const lines = await page.$$eval('.overlay:last-child .msg p', (ps) => ps.map((p) => p.textContent ?? ''));
    await page.keyboard.press('Enter');
    return lines;
  }

  // Places the panel in a folder below `home`, one Enter per component (an archive is entered too).
  async function place(side: Side, home: string, path: readonly string[]): Promise<void> {
    await upTo(side, home);
    for (const name of path) await enter(side, name);
  }

  // Closes what a test that failed half-way left open over the panels.
  async function closeDialogs(): Promise<void> {
    for (let i = 0; i < 3 && (await page.$('.overlay:not(.job-overlay)')); i++) await page.keyboard.press('Escape');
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

  return { names, focusPanel, cursorTo, pathIs, enter, upTo, place, dialogTitled, clearToast, toastIs, reportBox, problems, closeDialogs, copyOver };
}
