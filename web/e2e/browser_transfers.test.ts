// Browser mode's transfers against the static page: a fresh sandbox gets its sample files once, upload
// brings files chosen in the file chooser into the panel, and a download of two marked files is a zip.
import { execFileSync } from 'node:child_process';
import type { Server } from 'node:http';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, FileChooser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { serveDist } from './static_server';
import { appStarted, launchChromium, tempHome } from './support';

let server: Server;
let origin: string;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];
const work = tempHome();

beforeAll(async () => {
  [{ server, origin }, browser] = await Promise.all([serveDist(), launchChromium()]);
  page = await (await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 800 } })).newPage();
  page.on('pageerror', (e) => pageErrors.push(e.message));
  // choosers are taken over from the start: a chooser opened before that would wait for a person
  page.on('filechooser', () => {});
});

afterAll(async () => {
  await browser?.close();
  server?.close();
  server?.closeAllConnections();
});

const names = (side: 'left' | 'right') => page.$$eval(`.panel.${side} .row .nm`, (els) => els.map((e) => e.textContent ?? ''));

async function open(): Promise<void> {
  await appStarted(page);
  await page.waitForSelector('.panel.left .row.cur');
}

describe('browser mode transfers', () => {
  it('seeds a fresh sandbox once: a reload after a delete writes nothing again', async () => {
    await page.goto(`${origin}/app/`);
    await open();
    expect(await names('left')).toEqual(['Backup', 'Documents', 'Pictures', 'Projects', 'readme.txt']);
    expect(await page.textContent('.panel.right .hdr .path')).toBe('/Documents');
    expect(await names('right')).toEqual(['..', 'notes.txt', 'todo.md']);
    await page.keyboard.press('End');
    await page.keyboard.press('Shift+Delete');
    await page.waitForSelector('.dialog .btn.primary.danger');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !Array.from(document.querySelectorAll('.panel.left .row .nm')).some((e) => e.textContent === 'readme.txt'));
    await page.reload();
    await open();
    expect(await names('left')).toEqual(['Backup', 'Documents', 'Pictures', 'Projects']);
  });

  it('uploads two files chosen in the file chooser, and downloads them marked as one zip', async () => {
    writeFileSync(join(work, 'one.txt'), 'first');
    writeFileSync(join(work, 'two.txt'), 'second');
    await page.keyboard.press('Control+Shift+U');
    await page.waitForSelector('.dialog');
    const chooser = new Promise<FileChooser>((resolve) => page.once('filechooser', resolve));
    await page.keyboard.press('f');
    await (await chooser).setFiles([join(work, 'one.txt'), join(work, 'two.txt')]);
    await page.waitForFunction(() => Array.from(document.querySelectorAll('.panel.left .row .nm')).some((e) => e.textContent === 'two.txt'));
    expect(await names('left')).toEqual(['Backup', 'Documents', 'Pictures', 'Projects', 'one.txt', 'two.txt']);

    await page.keyboard.press('End');
    await page.keyboard.press('Insert');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Insert');
    const download = page.waitForEvent('download');
    await page.keyboard.press('Control+Shift+E');
    const zip = join(work, 'got.zip');
    const got = await download;
    expect(got.suggestedFilename()).toBe('download.zip');
    await got.saveAs(zip);
    const listing = execFileSync('unzip', ['-l', zip]).toString();
    expect(listing).toMatch(/\s5\s.*\sone\.txt\n/);
    expect(listing).toMatch(/\s6\s.*\stwo\.txt\n/);
    expect(execFileSync('unzip', ['-p', zip, 'two.txt']).toString()).toBe('second');
    expect(pageErrors).toEqual([]);
  });
});
