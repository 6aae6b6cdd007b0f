// A zip of 70 MiB by keyboard against the loopback server, larger than the page holds whole: it is entered and
// an entry is viewed, a file of 12 MiB is copied into it and one entry deleted, and unzip tests it whole and
// finds the copy; the page read neither the zip nor the copied file whole, only pieces of them, and sent down
// only the new bytes: the entries it kept went from the old zip into the new one where they lie. A zip of that
// size and a small one, each replaced from outside by another zip of its size and time while it is open, take
// no copy: what lies there stays byte for byte.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, renameSync, statSync, writeFileSync } from 'node:fs';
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
  writeFileSync(at('src', 'small.txt'), 'k'.repeat(1024));
  // two zips of one size for each case: the one opened, and another that takes its place
  for (const [name, bytes] of [['swap-large', 70 * MiB], ['swap-small', MiB]] as const) {
    for (const made of ['opened', 'other']) {
      mkdirSync(at(made, name), { recursive: true });
      writeNoise(at(made, name, 'noise.raw'), bytes);
      writeFileSync(at(made, name, 'note.txt'), 'a note beside the noise\n');
      execFileSync('zip', ['-q0', at(made, `${name}.zip`), 'noise.raw', 'note.txt'], { cwd: at(made, name) });
    }
    copyFileSync(at('opened', `${name}.zip`), at(`${name}.zip`));
  }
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

// Another program puts another zip of the same size in its place, with its time (cp -p and mv, as rsync -t does).
function replacedWithItsTime(zip: string, other: string): void {
  copyFileSync(other, `${zip}.new`);
  execFileSync('touch', ['-r', zip, `${zip}.new`]);
  renameSync(`${zip}.new`, zip);
}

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

describe('a zip replaced by another of its size and time while it is open', () => {
  it.each([['swap-large'], ['swap-small']])('%s takes no copy and stays as the other program left it', async (name) => {
    await keys.place('right', home, ['src']);
    await keys.place('left', home, [`${name}.zip`]);
    expect(await keys.names('left')).toEqual(['..', 'noise.raw', 'note.txt']);
    expect(statSync(at(`${name}.zip`)).size).toBe(statSync(at('other', `${name}.zip`)).size);
    const before = statSync(at(`${name}.zip`));
    replacedWithItsTime(at(`${name}.zip`), at('other', `${name}.zip`));
    expect([statSync(at(`${name}.zip`)).size, statSync(at(`${name}.zip`)).mtimeMs]).toEqual([before.size, before.mtimeMs]);
    await keys.cursorTo('right', 'small.txt');
    await keys.copyOver('F5');
    const report = await keys.reportBox();
    expect(JSON.stringify(report)).toContain('was changed on disk after it was opened here');
    expect(readFileSync(at(`${name}.zip`)).equals(readFileSync(at('other', `${name}.zip`)))).toBe(true);
    execFileSync('unzip', ['-tqq', at(`${name}.zip`)]);
  });
});
