import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openHarness, type Harness } from './support';

let harness: Harness | undefined;
let page: Page;
let pageErrors: string[] = [];

beforeAll(async () => {
  harness = await openHarness({
    entry: 'dialog_harness.ts',
    // The application takes the focus when it has started; the dialogs come after it.
    beforeHarness: (p) => p.waitForSelector('.panel.right .status .st-main').then(() => undefined),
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
  it('cycle Tab and Shift+Tab over the visible controls inside, and give the focus back to #app', async () => {
    await page.evaluate(() => {
      const { showDialog, createEl } = window.qvDialogs;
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
    expect(await focusedName()).toBe('#app');
    expect(pageErrors).toEqual([]);
  });
});
