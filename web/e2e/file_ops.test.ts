// The file commands by keyboard against quorvastile-serve on a temporary home: copy with a taken name,
// move, delete to the freedesktop trash and permanently, pause and resume, the background tray, and a
// cancelled 100 MiB copy.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openApp, tempHome, type Server } from './support';

const MiB = 1024 * 1024;
let home: string;
let src: string;
let dst: string;
let server: Server;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  home = tempHome();
  src = join(home, 'src');
  dst = join(home, 'dst');
  mkdirSync(src);
  mkdirSync(dst);
  ({ server, browser, page } = await openApp(home, pageErrors, { env: { XDG_DATA_HOME: join(home, 'data') } }));
  // Left panel in src, right panel in dst; the left one is active.
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('.panel.right .hdr .path')?.textContent?.endsWith('/dst'));
  await page.keyboard.press('Tab');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('.panel.left .hdr .path')?.textContent?.endsWith('/src'));
});

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
  expect(pageErrors).toEqual([]);
});

const cursorName = () => page.textContent('.panel.left .row.cur .nm');

// Both panels listed again, then the left panel's cursor on `name`. The last toast's text goes, so
// that the next one is seen as new.
async function cursorTo(name: string): Promise<void> {
  await page.evaluate(() => document.querySelector('.toast')!.replaceChildren());
  const listed = [1, 2].map(() => page.waitForResponse((r) => r.url().endsWith('/fs_list')));
  await page.keyboard.press('Control+r');
  await Promise.all(listed);
  await page.waitForFunction((n) => [...document.querySelectorAll('.panel.left .row .nm')].some((e) => e.textContent === n), name);
  for (let i = 0; i < 50; i++) {
    const [at, wanted] = await page.evaluate((n) => {
      const rows = [...document.querySelectorAll('.panel.left .row')];
      return [rows.findIndex((r) => r.classList.contains('cur')), rows.findIndex((r) => r.querySelector('.nm')?.textContent === n)];
    }, name);
    if (at === wanted) break;
    await page.keyboard.press(at < wanted ? 'ArrowDown' : 'ArrowUp');
  }
  expect(await cursorName()).toBe(name);
}

async function toast(text: string): Promise<void> {
  await page.waitForFunction((t) => document.querySelector('.toast')?.textContent === t, text).catch(async (error: Error) => {
    const shown = await page.evaluate(() => [document.querySelector('.toast')?.textContent, document.querySelector('.overlay:last-of-type')?.textContent]);
    throw new Error(`${error.message}; shown: ${JSON.stringify(shown)}`);
  });
}

// A job window that has come up and holds the focus.
async function jobHasFocus(): Promise<void> {
  await page.waitForFunction(() => document.activeElement?.closest('.jobwin') !== null);
}

describe('file commands', () => {
  it('F5 onto a taken name answered "Keep both" keeps the old file and adds report (1).pdf', async () => {
    writeFileSync(join(src, 'report.pdf'), 'new report');
    writeFileSync(join(dst, 'report.pdf'), 'old report');
    await cursorTo('report.pdf');
    await page.keyboard.press('F5');
    await page.waitForSelector('.dialog input');
    expect(await page.textContent('.dlg-title')).toBe('Copy (F5)');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.dlg-title')?.textContent === 'File exists');
    await page.keyboard.press('b');
    await toast('Copy: 1 item.');
    expect([readFileSync(join(dst, 'report.pdf'), 'utf8'), readFileSync(join(dst, 'report (1).pdf'), 'utf8')]).toEqual(['old report', 'new report']);
    await page.waitForFunction(() => [...document.querySelectorAll('.panel.right .row .nm')].some((e) => e.textContent === 'report (1).pdf'));
  });

  // The other program's write is made the moment the page sends the copy of late.txt: after the walk, and
  // after the copy made the folder it lands in.
  it('F5 never replaces a file made in the target while the copy runs: its question comes instead', async () => {
    mkdirSync(join(src, 'race'));
    writeFileSync(join(src, 'race', 'early.txt'), 'ours');
    writeFileSync(join(src, 'race', 'late.txt'), 'ours');
    const commands = (url: URL) => url.pathname.endsWith('/:batch') || url.pathname.endsWith('/fs_copy');
    await page.route(commands, async (route) => {
      // the copy's folder may be made in the same request as its files
      if (route.request().postData()?.includes('"late.txt"')) {
        mkdirSync(join(dst, 'race'), { recursive: true });
        writeFileSync(join(dst, 'race', 'late.txt'), 'theirs');
      }
      await route.continue();
    });
    try {
      await cursorTo('race');
      await page.keyboard.press('F5');
      await page.waitForSelector('.dialog input');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.querySelector('.dlg-title')?.textContent === 'File exists');
      expect(await page.textContent('.dialog .msg p')).toBe('"race/late.txt" already exists.');
      await page.keyboard.press('s');
      await toast('Copy: 1 item, 1 skipped.');
    } finally {
      await page.unroute(commands);
    }
    expect([readFileSync(join(dst, 'race', 'early.txt'), 'utf8'), readFileSync(join(dst, 'race', 'late.txt'), 'utf8')]).toEqual(['ours', 'theirs']);
  });

  it('F6 moves a folder to the other panel', async () => {
    mkdirSync(join(src, 'moving'));
    writeFileSync(join(src, 'moving', 'inner.txt'), 'inside');
    await cursorTo('moving');
    await page.keyboard.press('F6');
    await page.waitForSelector('.dialog input');
    expect(await page.textContent('.dlg-title')).toBe('Move (F6)');
    await page.keyboard.press('Enter');
    await toast('Move: 1 item.');
    expect([existsSync(join(src, 'moving')), readFileSync(join(dst, 'moving', 'inner.txt'), 'utf8')]).toEqual([false, 'inside']);
  });

  it('F8 puts the item into the freedesktop trash; Shift+F8 deletes it for good', async () => {
    writeFileSync(join(src, 'trash-me.txt'), 't');
    writeFileSync(join(src, 'gone.txt'), 'g');
    await cursorTo('trash-me.txt');
    await page.keyboard.press('F8');
    await page.waitForFunction(() => document.querySelector('.dlg-title')?.textContent === 'Delete');
    await page.keyboard.press('Enter');
    await toast('Moved to recycle bin: 1 item.');
    const trash = join(home, 'data', 'Trash');
    expect([existsSync(join(src, 'trash-me.txt')), readFileSync(join(trash, 'files', 'trash-me.txt'), 'utf8')]).toEqual([false, 't']);
    expect(readFileSync(join(trash, 'info', 'trash-me.txt.trashinfo'), 'utf8')).toContain(`Path=${join(src, 'trash-me.txt')}`);

    await cursorTo('gone.txt');
    await page.keyboard.press('Shift+F8');
    await page.waitForFunction(() => document.querySelector('.dlg-title')?.textContent === 'Delete permanently');
    await page.keyboard.press('Enter');
    await toast('Deleted: 1 item.');
    expect([existsSync(join(src, 'gone.txt')), readdirSync(join(trash, 'files'))]).toEqual([false, ['trash-me.txt']]);
  });

  // A folder whose first file is taken: the question holds the job until the test answers it. Files are
  // copied side by side, so the question comes once the page has as many files in flight as it sends (2048);
  // the rest waits behind it. The copies sent after the answer wait at a gate until `release` opens it, so
  // the job is surely still busy when the test presses its keys. Answers `release`, which lets them go.
  async function startHeldCopy(folder: string, files: number): Promise<() => Promise<void>> {
    mkdirSync(join(src, folder));
    for (let i = 0; i < files; i++) writeFileSync(join(src, folder, `f${String(i).padStart(4, '0')}`), '');
    mkdirSync(join(dst, folder));
    writeFileSync(join(dst, folder, 'f0000'), 'old');
    await cursorTo(folder);
    await page.keyboard.press('F5');
    await page.waitForSelector('.dialog input');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.dlg-title')?.textContent === 'File exists');
    // The job's window comes up behind the question.
    await page.waitForSelector('.job-overlay + .overlay');
    // The gate holds every request the page sends to the core from here on, as a core that is slow to
    // answer would; opening it puts the page's own fetch back.
    await page.evaluate(() => {
      const sent = window.fetch;
      const gate = new Promise<void>((resolve) => {
        (window as unknown as { qvOpenGate: () => void }).qvOpenGate = () => {
          window.fetch = sent;
          resolve();
        };
      });
      // Counts the held requests until their answers have been read to the end.
      const held = window as unknown as { qvHeld: number };
      held.qvHeld = 0;
      window.fetch = async (...args) => {
        held.qvHeld++;
        await gate;
        const response = await sent(...args);
        if (!response.body) {
          held.qvHeld--;
          return response;
        }
        const counted = response.body.pipeThrough(new TransformStream({ flush: () => void held.qvHeld-- }));
        return new Response(counted, { status: response.status, statusText: response.statusText, headers: response.headers });
      };
    });
    await page.keyboard.press('o');
    await jobHasFocus();
    return () => page.evaluate(() => (window as unknown as { qvOpenGate: () => void }).qvOpenGate());
  }

  // More than two rounds of files in flight: some are not yet sent when the job is paused.
  const HELD_FILES = 6000;
  const copiedCount = (folder: string) => readdirSync(join(dst, folder)).length;

  it('P pauses the job between items and P again resumes it', async () => {
    const release = await startHeldCopy('paused', HELD_FILES);
    try {
      await page.keyboard.press('p');
      expect(await page.textContent('.job-pause')).toBe('Resume');
      await page.waitForFunction(() => document.querySelector('.jobwin .prog-file')?.textContent?.startsWith('Paused  -  '));
      await release();
      // Files already in flight still land once the core has answered for them; nothing more is sent.
      await page.waitForFunction(() => (window as unknown as { qvHeld: number }).qvHeld === 0);
      const whilePaused = copiedCount('paused');
      expect(await page.textContent('.jobwin .prog-file')).toMatch(/^Paused {2}- {2}/);
      expect(whilePaused).toBeLessThan(HELD_FILES);
      await page.keyboard.press('p');
      await toast(`Copy: ${HELD_FILES} items.`);
      expect(copiedCount('paused')).toBe(HELD_FILES);
    } finally {
      await release();
    }
  });

  it('F2 sends the job to the background tray and gives the keys back to the panels', async () => {
    const release = await startHeldCopy('background', HELD_FILES);
    try {
      await page.keyboard.press('p');
      await page.keyboard.press('F2');
      await page.waitForSelector('.job-tray .jobwin.bg');
      expect(await page.$('.job-overlay')).toBeNull();
      expect(await page.$$eval('.job-tray .jobwin .btn', (bs) => bs.map((b) => b.textContent))).toEqual(['Resume', 'Cancel']);
      await page.keyboard.press('Tab');
      expect(await page.getAttribute('.panel.right', 'class')).toContain('active');
      await page.keyboard.press('Tab');
      await release();
      await page.click('.job-tray .job-pause');
      await toast(`Copy: ${HELD_FILES} items.`);
      expect(await page.$('.job-tray .jobwin')).toBeNull();
    } finally {
      await release();
    }
  });

  // The core copies 100 MiB in a fraction of a second, so the cancel may come too late: the source is
  // read past the page cache, and a copy that ended first is tried again.
  it('cancelling a running 100 MiB copy leaves no part file and the old target as it was', async () => {
    const big = Buffer.alloc(100 * MiB);
    for (let i = 0; i < big.length; i += 512) big.writeUInt32LE(i, i);
    writeFileSync(join(src, 'big.bin'), big);
    let outcome = '';
    for (let attempt = 0; attempt < 5 && outcome !== 'Copy cancelled.'; attempt++) {
      writeFileSync(join(dst, 'big.bin'), 'old target');
      execFileSync('dd', [`if=${join(src, 'big.bin')}`, 'iflag=nocache', 'count=0', 'status=none']);
      await cursorTo('big.bin');
      await page.keyboard.press('F5');
      await page.waitForSelector('.dialog input');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.querySelector('.dlg-title')?.textContent === 'File exists');
      await page.waitForSelector('.job-overlay + .overlay');
      // The job's Cancel button waits behind the question; it is clicked the moment the answer lets the copy go.
      const cancel = (await page.locator('.job-cancel').boundingBox())!;
      await page.keyboard.press('o');
      await page.mouse.click(cancel.x + cancel.width / 2, cancel.y + cancel.height / 2);
      await page.waitForFunction(() => document.querySelector('.toast')?.textContent);
      outcome = (await page.textContent('.toast')) ?? '';
      expect(['Copy cancelled.', 'Copy: 1 item.']).toContain(outcome);
      expect(readdirSync(dst).filter((n) => n.includes('.tbrx-part-'))).toEqual([]);
    }
    expect(outcome).toBe('Copy cancelled.');
    expect(readFileSync(join(dst, 'big.bin'), 'utf8')).toBe('old target');
  });
});
