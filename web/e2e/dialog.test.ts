import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { appStarted, openHarness, type Harness } from './support';

let harness: Harness | undefined;
let page: Page;
let pageErrors: string[] = [];

beforeAll(async () => {
  harness = await openHarness({
    entry: 'dialog_harness.ts',
    // The application takes the focus when it has started; the dialogs come after it.
    beforeHarness: appStarted,
  });
  ({ page, pageErrors } = harness);
});

afterAll(async () => {
  await harness?.close();
});

// Names the focused element by its label, so the test reads as the order a user sees.
function focusedName(): Promise<string> {
  return page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    if (!el) return 'nothing';
    if (el.id) return '#' + el.id;
    return el.getAttribute('aria-label') ?? el.getAttribute('name') ?? el.textContent ?? el.tagName;
  });
}

describe('dialogs in Chromium', () => {
  it('cycle Tab and Shift+Tab over the visible controls inside, and give the focus back to the command line of the window', async () => {
    await page.evaluate(() => {
      const { showDialog, createEl } = window.qvDialogs;
      // the window hands the focus on to its command line, where an input method can write
      document.getElementById('app')!.focus();
      const field = (name: string) => createEl('input', { cls: 'input', attrs: { name, 'aria-label': name } });
      const hidden = createEl('button', { text: 'hidden', attrs: { style: 'display: none' } });
      const body = createEl('div', {}, field('first'), field('second'), hidden, createEl('button', { text: 'unreachable', attrs: { tabindex: '-1' } }));
      const answer = showDialog('Tab order', body, {
        closeX: true,
        buttons: [
          { label: 'OK', value: 'ok', primary: true },
          { label: 'Cancel', value: null },
        ],
      });
      (window as unknown as { answer: Promise<unknown> }).answer = answer;
    });
    expect(await focusedName()).toBe('OK');

    const forward: string[] = [];
    for (let i = 0; i < 6; i++) {
      await page.keyboard.press('Tab');
      forward.push(await focusedName());
    }
    expect(forward).toEqual(['Cancel', 'Close', 'first', 'second', 'OK', 'Cancel']);

    const backward: string[] = [];
    for (let i = 0; i < 5; i++) {
      await page.keyboard.press('Shift+Tab');
      backward.push(await focusedName());
    }
    expect(backward).toEqual(['OK', 'second', 'first', 'Close', 'Cancel']);

    await page.mouse.click(5, 5);
    expect(await focusedName()).toBe('Cancel');

    await page.keyboard.press('Escape');
    const result = await page.evaluate(async () => ({
      answer: await (window as unknown as { answer: Promise<unknown> }).answer,
      overlays: document.querySelectorAll('.overlay').length,
      modal: window.qvDialogs.modalOpen(),
    }));
    expect(result).toEqual({ answer: null, overlays: 0, modal: false });
    expect(await focusedName()).toBe('Command line');
    expect(pageErrors).toEqual([]);
  });

  it.each([
    ['the drive picker', 'Alt+F1', 'Drives (Alt+F1 / Alt+F2)'],
    ['the language picker', 'Control+Shift+L', 'Language'],
  ])('%s keeps the keyboard after Tab: arrows move, Esc closes', async (_, keys, title) => {
    await page.keyboard.press(keys);
    await page.waitForSelector('.overlay .pick-row.on');
    expect(await page.textContent('.overlay .dlg-title')).toBe(title);
    const before = await page.textContent('.overlay .pick-row.on .pick-label');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('ArrowDown');
    expect(await page.textContent('.overlay .pick-row.on .pick-label')).not.toBe(before);
    await page.keyboard.press('Escape');
    expect(await page.locator('.overlay').count()).toBe(0);
    expect(await focusedName()).toBe('Command line');
  });

  it('answers the file-exists letters on a Russian layout by the key pressed', async () => {
    await page.evaluate(() => {
      const day = 86_400_000;
      (window as unknown as { answer: Promise<unknown> }).answer = window.qvDialogs.fileExistsDialog('report.txt', { size: 2, mtime: 3 * day }, { size: 1, mtime: day });
    });
    // The key in the place of O on a Russian keyboard, as the system delivers it.
    const cdp = await page.context().newCDPSession(page);
    for (const type of ['keyDown', 'keyUp'] as const) {
      await cdp.send('Input.dispatchKeyEvent', { type, key: 'щ', code: 'KeyO', text: type === 'keyDown' ? 'щ' : undefined, windowsVirtualKeyCode: 79 });
    }
    expect(await page.evaluate(() => (window as unknown as { answer: Promise<unknown> }).answer)).toBe('overwrite');
    expect(pageErrors).toEqual([]);
  });
});
