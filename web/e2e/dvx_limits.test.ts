// A .dvx archive of a few KiB that holds 1 GiB + 1 byte of zeros, packed and opened by keyboard against the
// loopback server: F3 of the entry, which the viewer would read whole, is refused in the page's own words, as
// a zip's entry is, and the server's memory stays as it was.
import { closeSync, existsSync, ftruncateSync, mkdirSync, openSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { panelKeys } from './panel_keys';
import { openApp, tempHome, type Server } from './support';

const HELD = 1024 * 1024 * 1024;

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

function serverMemory(field: 'VmRSS' | 'VmHWM'): number {
  const status = readFileSync(`/proc/${server.process.pid}/status`, 'utf8');
  return Number(new RegExp(`${field}:\\s+(\\d+) kB`).exec(status)![1]) * 1024;
}

// The server's peak memory starts again from what it holds now.
function resetServerPeak(): void {
  writeFileSync(`/proc/${server.process.pid}/clear_refs`, '5');
}

beforeAll(async () => {
  home = tempHome();
  mkdirSync(join(home, 'zeros'));
  // a sparse file: its zeros take no disk
  const fd = openSync(join(home, 'zeros', 'zeros.mp4'), 'w');
  ftruncateSync(fd, HELD + 1);
  closeSync(fd);
  ({ server, browser, page } = await openApp(home, pageErrors));
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
  expect(pageErrors).toEqual([]);
});

describe('a .dvx archive holding 1 GiB + 1 byte of zeros', () => {
  it('F3 of the entry is refused with the text a zip gives, and the server holds no more than before', async () => {
    const keys = panelKeys(page);
    await keys.place('right', home, []);
    await keys.place('left', home, []);
    await keys.cursorTo('left', 'zeros');
    await page.keyboard.press('Alt+F5');
    await keys.dialogTitled('Pack (Alt+F5)');
    // level 2 (zstd 3), the fourth of the levels from the top: the zeros are packed in a moment
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => (document.querySelectorAll('.overlay:last-child select')[1] as HTMLSelectElement).value === '2');
    await page.keyboard.press('Enter');
    await keys.toastIs('Packed: 1 item.');
    expect(existsSync(join(home, 'zeros.dvx'))).toBe(true);
    expect(statSync(join(home, 'zeros.dvx')).size).toBeLessThan(1024 * 1024);

    await keys.place('right', home, ['zeros.dvx', 'zeros']);
    await keys.cursorTo('right', 'zeros.mp4');
    const before = serverMemory('VmRSS');
    resetServerPeak();
    await page.keyboard.press('F3');
    await page.waitForSelector('.viewer .v-msg');
    await page.waitForFunction(() => document.querySelector('.viewer .v-msg')?.textContent !== 'Loading...');
    expect(await page.textContent('.viewer .v-msg')).toBe(
      'Cannot open: "zeros.mp4" is too large for the page to hold (1\u00a0073\u00a0741\u00a0825 bytes, at most 1\u00a0073\u00a0741\u00a0824).',
    );
    expect(serverMemory('VmHWM')).toBeLessThan(before + 64 * 1024 * 1024);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.viewer', { state: 'detached' });
  });
});
