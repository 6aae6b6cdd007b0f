import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { harnessScript, launchChromium, startServer, tempHome, type Server } from './support';

let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  const [started, chromium, harness] = await Promise.all([
    startServer(tempHome()),
    launchChromium(),
    harnessScript('dialog_harness.ts'),
  ]);
  server = started;
  browser = chromium;
  page = await browser.newPage();
  page.on('pageerror', (e) => pageErrors.push(e.message));
  await page.goto(server.address);
  // The application takes the focus when it has started; the dialogs come after it.
  await page.waitForSelector('.panel.right .status .st-main');
  await page.addScriptTag({ content: harness });
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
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
