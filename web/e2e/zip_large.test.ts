// A zip of 70 MiB by keyboard against the loopback server, larger than the page holds whole: it is entered and
// an entry is viewed, a file of 12 MiB is copied into it and one entry deleted, and unzip tests it whole and
// finds the copy; the page read neither the zip nor the copied file whole, only pieces of them, and sent down
// only the new bytes: the entries it kept went from the old zip into the new one where they lie.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { panelKeys } from './panel_keys';
import { openApp, tempHome, writeNoise, type Server } from './support';

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
let keys: ReturnType<typeof panelKeys>;
const pageErrors: string[] = [];
// the arguments of each fs_read the page sent on its own, of the zip or of the copied file
const reads: string[] = [];
// the bytes of each fs_write piece of the zip
const written: number[] = [];

const at = (...names: string[]) => join(home, ...names);
const MiB = 1024 * 1024;

beforeAll(async () => {
  home = tempHome();
  mkdirSync(at('made'));
  writeNoise(at('made', 'noise.raw'), 70 * MiB);
  writeFileSync(at('made', 'note.txt'), 'a note beside the noise\n');
  writeFileSync(at('made', 'gone.txt'), 'to be deleted\n');
  execFileSync('zip', ['-q0', at('large.zip'), 'noise.raw', 'note.txt', 'gone.txt'], { cwd: at('made') });
  mkdirSync(at('src'));
  writeNoise(at('src', 'copied.bin'), 12 * MiB);
  ({ server, browser, page } = await openApp(home, pageErrors));
  keys = panelKeys(page);
  page.on('request', (request) => {
    const body = request.postData() ?? '';
    if (request.url().endsWith('/fs_read') && /large\.zip|copied\.bin/.test(body)) reads.push(body);
    if (request.url().endsWith('/fs_write') && /large\.zip/.test(decodeURIComponent(request.headers()['x-tbrx'] ?? ''))) {
      written.push(request.postDataBuffer()?.length ?? 0);
    }
  });
});

afterEach(() => keys.closeDialogs());

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
  expect(pageErrors).toEqual([]);
});

describe('a zip larger than the page holds whole', () => {
  it('is entered and viewed, takes a copy and a delete, and is never read whole, nor is the copied file', async () => {
    await keys.place('right', home, ['src']);
    await keys.place('left', home, ['large.zip']);
    expect(await keys.names('left')).toEqual(['..', 'gone.txt', 'noise.raw', 'note.txt']);
    await keys.cursorTo('left', 'note.txt');
    await page.keyboard.press('F3');
    await page.waitForFunction(() => document.querySelector('.v-content')?.textContent?.includes('a note beside the noise'));
    await page.keyboard.press('Escape');
    await page.waitForSelector('.viewer', { state: 'detached' });
    await keys.cursorTo('right', 'copied.bin');
    await keys.copyOver('F5');
    expect(await keys.reportBox()).toEqual({ title: 'Copy: 1 item.', lines: [] });
    await keys.cursorTo('left', 'gone.txt');
    await keys.clearToast();
    await page.keyboard.press('Shift+F8');
    await keys.dialogTitled('Delete permanently');
    await page.keyboard.press('Enter');
    await keys.toastIs('Deleted: 1 item.');
    execFileSync('unzip', ['-tqq', at('large.zip')]);
    expect(execFileSync('unzip', ['-Z1', at('large.zip')], { encoding: 'utf8' }).trim().split('\n')).toEqual(['noise.raw', 'note.txt', 'copied.bin']);
    expect(execFileSync('unzip', ['-p', at('large.zip'), 'copied.bin'], { maxBuffer: 64 * MiB }).equals(readFileSync(at('src', 'copied.bin')))).toBe(true);
    expect(reads.length).toBeGreaterThan(0);
    expect(reads.filter((args) => !('offset' in JSON.parse(args)))).toEqual([]);
    expect(written.length).toBeGreaterThan(0);
    expect(written.reduce((sum, bytes) => sum + bytes, 0)).toBeLessThan(statSync(at('src', 'copied.bin')).size + MiB);
  });
});
