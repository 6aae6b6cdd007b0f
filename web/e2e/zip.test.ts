// Zip files as folders against the loopback server: Enter opens a zip, a file edited inside it is
// saved back (the rebuild carries the other entries over as they are stored) and unzip accepts the zip
// on disk; F5 copies out of the open zip (a large entry unpacked on the zip worker) and into it.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { zipSync } from 'fflate';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { appStarted, launchChromium, startServer, tempHome, type Server } from './support';

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];
const workers: string[] = [];

// Large enough for the worker, plain enough for unzip to show it shrink.
const BIG_TEXT = Array.from({ length: 20_000 }, (_, i) => `line ${i} of the big text\n`).join('');
const zipPath = () => join(home, 'docs.zip');

function text(s: string): Uint8Array {
  return Uint8Array.from(Buffer.from(s));
}

beforeAll(async () => {
  home = tempHome();
  const stamp = new Date(2020, 0, 2, 3, 4, 6);
  writeFileSync(
    zipPath(),
    zipSync({ 'note.txt': [text('old note\n'), { mtime: stamp }], 'sub/big.txt': [text(BIG_TEXT), { mtime: stamp }], 'pic.jpg': [text('jpeg bytes'.repeat(20)), { mtime: stamp }] }),
  );
  writeFileSync(join(home, 'readme.txt'), 'r');
  [server, browser] = await Promise.all([startServer(home), launchChromium()]);
  page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (e) => pageErrors.push(e.message));
  page.on('worker', (worker) => workers.push(worker.url()));
  await page.goto(server.address);
  await appStarted(page);
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
});

function names(side: 'left' | 'right'): Promise<string[]> {
  return page.$$eval(`.panel.${side} .row .nm`, (els) => els.map((e) => e.textContent ?? ''));
}

async function cursorTo(side: 'left' | 'right', name: string): Promise<void> {
  await page.keyboard.press('Home');
  for (let i = 0; i < 20; i++) {
    if ((await page.textContent(`.panel.${side} .row.cur .nm`)) === name) return;
    await page.keyboard.press('ArrowDown');
  }
  throw new Error(`no row ${name}`);
}

function pathIs(side: 'left' | 'right', path: string): Promise<unknown> {
  return page.waitForFunction(([s, p]) => document.querySelector(`.panel.${s} .hdr .path`)?.textContent === p, [side, path]);
}

describe('a zip opened as a folder', () => {
  it('Enter opens the zip; a file edited inside is saved back into a zip that unzip accepts', async () => {
    await cursorTo('left', 'docs.zip');
    await page.keyboard.press('Enter');
    await pathIs('left', `${home}/docs.zip`);
    expect(await names('left')).toEqual(['..', 'sub', 'note.txt', 'pic.jpg']);

    await cursorTo('left', 'note.txt');
    await page.keyboard.press('F4');
    await page.waitForSelector('.editor .ed-line');
    await page.keyboard.press('Control+End');
    await page.keyboard.type('edited inside the zip\n');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.querySelector('.editor .v-title')?.textContent === 'note.txt');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.editor', { state: 'detached' });

    expect(execFileSync('unzip', ['-t', zipPath()]).toString()).toContain('No errors detected');
    expect(execFileSync('unzip', ['-p', zipPath(), 'note.txt']).toString()).toBe('old note\nedited inside the zip\n');
    expect(execFileSync('unzip', ['-p', zipPath(), 'sub/big.txt']).toString()).toBe(BIG_TEXT);
    const listing = execFileSync('unzip', ['-v', zipPath()]).toString();
    expect(listing).toMatch(/Defl:N .* 2020-01-02 03:04 .* sub\/big\.txt/);
    expect(listing).toMatch(/Defl:N .* 2020-01-02 03:04 .* pic\.jpg/);
    expect(readFileSync(zipPath()).subarray(0, 2).toString()).toBe('PK');
    expect(pageErrors).toEqual([]);
  });

  it('F5 copies a folder out of the open zip, and a file into it', async () => {
    await cursorTo('left', 'sub');
    await page.keyboard.press('F5');
    await page.waitForSelector('.overlay input');
    await page.keyboard.press('Enter');
    const copied = join(home, 'sub', 'big.txt');
    await expect.poll(() => existsSync(copied) && readFileSync(copied).toString() === BIG_TEXT).toBe(true);
    // the browser tells of the worker after it started, maybe after the file is written
    await expect.poll(() => workers.some((url) => url.includes('zip_worker'))).toBe(true);
    await expect.poll(() => names('right')).toContain('sub');

    await page.keyboard.press('Tab');
    await cursorTo('right', 'readme.txt');
    await page.keyboard.press('F5');
    await page.waitForSelector('.overlay input');
    await page.keyboard.press('Enter');
    await expect.poll(() => names('left')).toContain('readme.txt');
    expect(execFileSync('unzip', ['-t', zipPath()]).toString()).toContain('No errors detected');
    expect(execFileSync('unzip', ['-p', zipPath(), 'readme.txt']).toString()).toBe('r');
    expect(pageErrors).toEqual([]);
  });
});
