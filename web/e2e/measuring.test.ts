// Checksums (Ctrl+Shift+K) and properties (Alt+Enter) that take long, through the real page against
// quorvastile-serve: the progress window comes up on its own, says what is being measured and how far it
// got, and Esc in it stops the core's work; the panels take keys again afterwards.
import { closeSync, mkdirSync, openSync, ftruncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { panelKeys } from './panel_keys';
import { openApp, tempHome, type Server } from './support';

// Sparse: it costs no disk, and hashing it takes far longer than the test waits.
const HUGE_BYTES = 256 * 1024 ** 3;

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
let keys: ReturnType<typeof panelKeys>;
const pageErrors: string[] = [];

beforeAll(async () => {
  home = tempHome();
  const huge = openSync(join(home, 'huge.img'), 'w');
  ftruncateSync(huge, HUGE_BYTES);
  closeSync(huge);
  for (let i = 0; i < 30; i++) {
    mkdirSync(join(home, 'many', `d${i}`), { recursive: true });
    writeFileSync(join(home, 'many', `d${i}`, 'f.txt'), 'x');
  }
  ({ server, browser, page } = await openApp(home, pageErrors));
  keys = panelKeys(page);
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
  expect(pageErrors).toEqual([]);
});

const shownTitle = () => page.evaluate(() => document.querySelector('.overlay:last-child .dlg-title')?.textContent ?? null);
const progressText = (selector: string) => page.textContent(`.overlay:last-child ${selector}`);

// The page takes keys again once the work has ended: until then it keeps them from the panels.
async function panelsTakeKeys(name: string): Promise<void> {
  const cursorAfterHome = async () => {
    await page.keyboard.press('Home');
    return page.textContent('.panel.left .row.cur .nm');
  };
  await expect.poll(cursorAfterHome).toBe('..');
  await keys.cursorTo('left', name);
}

describe('long measuring', () => {
  it('Ctrl+Shift+K on a huge file shows the bytes hashed so far, and Esc stops the core', async () => {
    await keys.cursorTo('left', 'huge.img');
    await page.keyboard.press('Control+Shift+K');
    await keys.dialogTitled('Computing checksums');
    expect(await progressText('.prog-file')).toBe('huge.img');
    // "0 / 1 items  -  {done} / {total} bytes", once some bytes are done
    const figures = await page.waitForFunction(
      () => {
        const line = document.querySelector('.overlay:last-child .prog-info')?.textContent ?? '';
        const bytes = /([\d\s,.]+) \/ ([\d\s,.]+) bytes/u.exec(line);
        const digits = bytes?.slice(1).map((figure) => figure.replace(/\D/gu, ''));
        return digits && Number(digits[0]) > 0 ? digits : null;
      },
      undefined,
    );
    expect(((await figures.jsonValue()) as string[])[1]).toBe(String(HUGE_BYTES));
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.querySelector('.overlay') === null);
    // The hash of so large a file ends this soon only by the cancel.
    await panelsTakeKeys('huge.img');
    expect(await shownTitle()).toBeNull();
  });

  it('Alt+Enter on a folder shows what it measures, and Esc stops the count', async () => {
    await keys.cursorTo('left', 'many');
    // Held until the window is up and cancelled, so the count cannot end first on a fast machine.
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    const sizeCalls = (url: URL) => url.pathname.endsWith('/fs_du');
    await page.route(sizeCalls, async (route) => {
      await held;
      await route.continue();
    });
    try {
      await page.keyboard.press('Alt+Enter');
      await keys.dialogTitled('Measuring');
      expect(await progressText('.prog-file')).toBe('many');
      // The core has taken the cancel once it answers it.
      const cancelTaken = page.waitForResponse((r) => (r.request().postData() ?? '').includes('fs_cancel'));
      await page.keyboard.press('Escape');
      await cancelTaken;
      release();
      // A cancelled count is no error: the box shows what was counted, here nothing below the folder.
      await keys.dialogTitled('Properties');
      expect((await progressText('.props'))?.split('\n').slice(-1)).toEqual(['Contains:  0 files, 1 folder']);
      await page.keyboard.press('Escape');
      await panelsTakeKeys('many');
    } finally {
      release();
      await page.unroute(sizeCalls);
    }
  });
});
