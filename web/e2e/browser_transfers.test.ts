// Browser mode's transfers against the static page: a fresh sandbox gets its sample files once, upload
// brings files chosen in the file chooser into the panel, and a download of two marked files is a zip. A file the
// sandbox has no room for, or whose page is closed while it is copied, leaves nothing under its name; the
// browser's swap files that a crash left go.
import { execFileSync } from 'node:child_process';
import type { Server } from 'node:http';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, BrowserContext, FileChooser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { serveDist } from './static_server';
import { panelKeys } from './panel_keys';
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

const names = (side: 'left' | 'right', on: Page = page) => on.$$eval(`.panel.${side} .row .nm`, (els) => els.map((e) => e.textContent ?? ''));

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

// Every file of the sandbox, its own folders included, with its size.
function storedFiles(on: Page): Promise<Record<string, number>> {
  return on.evaluate(async () => {
    const found: Record<string, number> = {};
    const walk = async (folder: FileSystemDirectoryHandle, at: string): Promise<void> => {
      for await (const entry of (folder as unknown as { values(): AsyncIterable<FileSystemHandle> }).values()) {
        if (entry.kind === 'directory') await walk(entry as FileSystemDirectoryHandle, `${at}${entry.name}/`);
        else found[`${at}${entry.name}`] = await (entry as FileSystemFileHandle).getFile().then((file) => file.size, () => -1);
      }
    };
    await walk(await navigator.storage.getDirectory(), '');
    return found;
  });
}

// Puts a file of `bytes` into the sandbox (at a path from its root, its folders made), as a crash or another
// program would have left it.
function storeFile(on: Page, name: string, bytes: number): Promise<void> {
  return on.evaluate(
    async ([path, size]) => {
      const names = path.split('/');
      let folder = await navigator.storage.getDirectory();
      for (const step of names.slice(0, -1)) folder = await folder.getDirectoryHandle(step, { create: true });
      const handle = await folder.getFileHandle(names.at(-1)!, { create: true });
      const stream = await handle.createWritable();
      const piece = new Uint8Array(8 << 20).fill(7);
      for (let at = 0; at < size; at += piece.length) await stream.write(piece.subarray(0, Math.min(piece.length, size - at)));
      await stream.close();
    },
    [name, bytes] as const,
  );
}

const total = (files: Record<string, number>) => Object.values(files).reduce((sum, size) => sum + size, 0);

describe('browser storage: a file is whole or absent', () => {
  let context: BrowserContext;

  beforeEach(async () => {
    context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  });

  afterEach(async () => {
    await context.close();
  });

  // The app on a fresh sandbox, with `big.bin` of `bytes` in its root under the left panel's cursor; the right
  // panel shows Documents.
  async function appWithBigFile(bytes: number): Promise<Page> {
    const app = await context.newPage();
    app.on('pageerror', (e) => pageErrors.push(e.message));
    await app.goto(`${origin}/app/`);
    await appStarted(app);
    await storeFile(app, 'big.bin', bytes);
    await app.reload();
    await appStarted(app);
    await panelKeys(app).cursorTo('left', 'big.bin');
    return app;
  }

  it('a copy refused for lack of room says the storage is full and leaves nothing under its name', async () => {
    const app = await appWithBigFile(20 << 20);
    const before = await storedFiles(app);
    const cdp = await context.newCDPSession(app);
    await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 30 << 20 });
    const keys = panelKeys(app);
    await keys.copyOver('F5');
    expect(await keys.problems('Copy: 1 problem')).toContain('big.bin: The browser storage is full');
    expect(await names('right', app)).not.toContain('big.bin');
    expect(await storedFiles(app)).toEqual(before);
    expect(pageErrors).toEqual([]);
  });

  it('a copy whose page is closed half-way leaves nothing under its name, nor anything of it at the next start', async () => {
    const size = 256 << 20;
    const app = await appWithBigFile(size);
    const before = await storedFiles(app);
    const watcher = await context.newPage();
    await watcher.goto(`${origin}/app/manifest.webmanifest`);
    const keys = panelKeys(app);
    await keys.copyOver('F5');
    let stored = 0;
    await expect.poll(async () => (stored = total(await storedFiles(watcher))), { interval: 5 }).toBeGreaterThan(size + (16 << 20));
    await app.close();
    expect(stored, 'the copy was still under way').toBeLessThan(2 * size);

    const again = await context.newPage();
    await again.goto(`${origin}/app/`);
    await appStarted(again);
    expect(await names('right', again)).not.toContain('big.bin');
    await expect.poll(() => storedFiles(watcher)).toEqual(before);
  });

  // The folder in which pages write their new files takes no file or folder of the user's; and what lies in it
  // that is no page's temporary stays there at the next start.
  it('refuses ".tbrx-writing" for a new folder and a rename, and the next start removes only what a page left', async () => {
    const app = await context.newPage();
    app.on('pageerror', (e) => pageErrors.push(e.message));
    await app.goto(`${origin}/app/`);
    await appStarted(app);
    const left = '.tbrx-writing/aaaaaaaaaaaaaaaa';
    for (const file of ['keep/sub/deep.txt', `${left}/w1`, `${left}/sub/photo.jpg`]) await storeFile(app, file, 3);
    const kept = async () => Object.keys(await storedFiles(app)).filter((file) => file.startsWith('keep/') || file.startsWith(left)).sort();
    await app.reload();
    await appStarted(app);
    await expect.poll(kept).toEqual([`${left}/sub/photo.jpg`, 'keep/sub/deep.txt']);
    const keys = panelKeys(app);
    const refused = '".tbrx-writing" cannot be used here: the program writes its new files in a folder of that name';
    // `key` on the folder keep, its question answered with the reserved name
    const answer = async (key: string, question: string) => {
      await keys.cursorTo('left', 'keep');
      await keys.clearToast();
      await app.keyboard.press(key);
      await keys.dialogTitled(question);
      await app.keyboard.press('Control+A');
      await app.keyboard.type('.tbrx-writing');
      await app.keyboard.press('Enter');
    };
    await answer('F7', 'New folder');
    await keys.toastIs(refused);
    await answer('Shift+F6', 'Rename');
    // each item of the folder is refused, and the folder stays where it was
    const report = await keys.reportBox();
    expect(report.lines).toEqual(['keep', 'keep/sub', 'keep/sub/deep.txt'].map((item) => `${item}: ${refused}`));
    await app.reload();
    await appStarted(app);
    await keys.cursorTo('left', 'keep');
    expect(await kept()).toEqual([`${left}/sub/photo.jpg`, 'keep/sub/deep.txt']);
    expect(pageErrors).toEqual([]);
  });

  it('hides the browser\'s swap file of a file a crash cut off, and removes it', async () => {
    const app = await context.newPage();
    await app.goto(`${origin}/app/`);
    await appStarted(app);
    await storeFile(app, 'notes.txt', 5);
    await storeFile(app, 'notes.txt.crswap', 3);
    await storeFile(app, 'alone.crswap', 4);
    await app.reload();
    await appStarted(app);
    await panelKeys(app).cursorTo('left', 'notes.txt');
    expect(await names('left', app)).toEqual(['Backup', 'Documents', 'Pictures', 'Projects', 'alone.crswap', 'notes.txt', 'readme.txt']);
    await expect.poll(async () => Object.keys(await storedFiles(app)).filter((name) => !name.includes('/')).sort()).toEqual(['alone.crswap', 'notes.txt', 'readme.txt']);
  });
});
