// Runs of many items through a zip, by keyboard against the loopback server: a move out of a zip cancelled
// at its first question leaves each file in one place; a multi-rename run inside a zip writes the zip once, and
// Esc at any moment of it before the new zip is in place leaves the zip as it was;
// many small entries copied out travel in shared requests; a pack refuses the names a zip cannot hold; a zip
// whose entries share their data is refused as damaged.
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { zipSync } from 'fflate';
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { panelKeys } from './panel_keys';
import { openApp, tempHome, type Server } from './support';

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
let keys: ReturnType<typeof panelKeys>;
const pageErrors: string[] = [];
// the commands the page sent since the last `requests.length = 0`, one per request, and the tag of each
// fs_write piece, which one file's pieces share
const requests: string[] = [];
const writeTags: string[] = [];

const at = (...names: string[]) => join(home, ...names);
const text = (s: string) => Uint8Array.from(Buffer.from(s));
const zipNames = (path: string) => execFileSync('unzip', ['-Z1', path]).toString().trim().split('\n').sort();
const numbered = (prefix: string, count: number, ext = '.txt') => Array.from({ length: count }, (_, i) => `${prefix}${String(i).padStart(3, '0')}${ext}`);

const MOVED = numbered('m', 40);
const RENAMED = numbered('r', 20, '.bin');
const SMALL = numbered('s', 300);
// a stored zip of 31.5 MB, whose renamed entries keep their data where it lies
const LARGE = numbered('l', 21, '.bin');

// `copies` central records naming the one local record of a zip holding `name` alone (the same length
// of name each), as a zip whose entries all unpack one stream is made.
function sharedDataZip(name: string, data: Uint8Array, copies: number): Uint8Array {
  const zip = Buffer.from(zipSync({ [name]: data }));
  const end = zip.length - 22;
  const centralStart = zip.readUInt32LE(end + 16);
  const central = zip.subarray(centralStart, end);
  const records = Array.from({ length: copies }, (_, i) => {
    const record = Buffer.from(central);
    record.write(String(i).padStart(name.length - 4, '0') + '.bin', 46, 'latin1');
    return record;
  });
  const tail = Buffer.from(zip.subarray(end));
  tail.writeUInt16LE(copies, 8);
  tail.writeUInt16LE(copies, 10);
  tail.writeUInt32LE(central.length * copies, 12);
  return Buffer.concat([zip.subarray(0, centralStart), ...records, tail]);
}

async function markAll(side: 'left' | 'right'): Promise<void> {
  await keys.focusPanel(side);
  await page.keyboard.press('Control+a');
  await page.waitForFunction((s) => document.querySelector(`.panel.${s} .row.sel`) !== null, side);
}

beforeAll(async () => {
  home = tempHome();
  writeFileSync(at('moves.zip'), zipSync(Object.fromEntries(MOVED.map((name) => [name, text(`new ${name}`)]))));
  mkdirSync(at('moved'));
  writeFileSync(at('moved', MOVED[0]!), 'old');
  // stored random data: the zip is larger than a write that shares a request
  writeFileSync(at('renames.zip'), zipSync(Object.fromEntries(RENAMED.map((name) => [name, randomBytes(20_000)])), { level: 0 }));
  writeFileSync(at('large.zip'), zipSync(Object.fromEntries(LARGE.map((name) => [name, randomBytes(1536 * 1024)])), { level: 0 }));
  writeFileSync(at('small.zip'), zipSync(Object.fromEntries(SMALL.map((name) => [`small/${name}`, text(`small ${name}\n`.repeat(20))]))));
  mkdirSync(at('out'));
  mkdirSync(at('names'));
  for (const name of ['a\\..\\..\\escape.txt', 'fine.txt']) writeFileSync(at('names', name), name);
  mkdirSync(at('names', 'dir\\sub'));
  writeFileSync(at('names', 'dir\\sub', 'inner.txt'), 'inner');
  writeFileSync(at('shared.zip'), sharedDataZip('0000.bin', new Uint8Array(1024 * 1024), 2000));
  ({ server, browser, page } = await openApp(home, pageErrors));
  keys = panelKeys(page);
  page.on('request', (request) => {
    const command = decodeURIComponent(request.url().split('/').pop() ?? '');
    if (command.startsWith('fs_') || command === ':batch') requests.push(command);
    const piece = request.headers()['x-tbrx'];
    if (command === 'fs_write' && piece) writeTags.push((JSON.parse(decodeURIComponent(piece)) as { tag: string }).tag);
  });
});

afterEach(() => keys.closeDialogs());

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
  expect(pageErrors).toEqual([]);
});

describe('a move out of a zip cancelled at its first question', () => {
  it('finishes moving what it copied: each file is in the zip or in the folder, never in both', async () => {
    await keys.place('left', home, ['moved']);
    await keys.place('right', home, ['moves.zip']);
    await markAll('right');
    await keys.clearToast();
    await page.keyboard.press('F6');
    await keys.dialogTitled(`Move ${MOVED.length} items`);
    await page.keyboard.press('Enter');
    await keys.dialogTitled('File exists');
    await page.keyboard.press('Escape');
    expect((await keys.reportBox()).title).toBe('Move cancelled.');
    const inZip = new Set(zipNames(at('moves.zip')));
    expect(inZip.has(MOVED[0]!)).toBe(true);
    expect(readFileSync(at('moved', MOVED[0]!), 'utf8')).toBe('old');
    const inFolder = new Set(readdirSync(at('moved')).filter((name) => readFileSync(at('moved', name), 'utf8') === `new ${name}`));
    expect(MOVED.filter((name) => inZip.has(name) === inFolder.has(name))).toEqual([]);
  });
});

describe('multi-rename inside a zip', () => {
  it('writes the zip once for the whole run', async () => {
    await keys.place('left', home, ['renames.zip']);
    await markAll('left');
    await page.keyboard.press('Control+m');
    await page.waitForSelector('.mr-dlg');
    await page.keyboard.type('new_[N]');
    await page.waitForFunction((n) => document.querySelector('.mr-dlg .mr-status')?.textContent?.startsWith(`${n} files will be renamed`), RENAMED.length);
    writeTags.length = 0;
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.mr-dlg .mr-status.good') !== null);
    expect(new Set(writeTags).size).toBe(1);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.mr-dlg', { state: 'detached' });
    expect(zipNames(at('renames.zip'))).toEqual(RENAMED.map((name) => `new_${name}`));
    execFileSync('unzip', ['-tqq', at('renames.zip')]);
  });

});

// Esc at several moments of a run: with the Enter that starts it (mostly before the zip is written), while the
// zip's write is held at its first piece, which names the ranges of the old zip that it keeps (before the run's
// progress window shows, so that the tool's dialog takes it), and while it is held once that window shows.
describe('Esc during a multi-rename inside a zip of 31.5 MB', () => {
  it.each([
    ['with the Enter', 0, false],
    ['at the first piece of the write', 1, false],
    ['at the first piece, in the progress window', 1, true],
  ])('%s leaves the zip as it was byte for byte, every name as it was, and says the run was cancelled', async (_, heldPiece, inProgressWindow) => {
    const before = readFileSync(at('large.zip'));
    await keys.place('left', home, ['large.zip']);
    await markAll('left');
    await page.keyboard.press('Control+m');
    await page.waitForSelector('.mr-dlg');
    await page.keyboard.type('big_[N]');
    await page.waitForFunction((n) => document.querySelector('.mr-dlg .mr-status')?.textContent?.startsWith(`${n} files will be renamed`), LARGE.length);
    let pieces = 0;
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    let heldSeen = () => {};
    const writing = new Promise<void>((resolve) => (heldSeen = resolve));
    await page.route('**/fs_write', async (route) => {
      if (++pieces === heldPiece) {
        heldSeen();
        await held;
      }
      await route.continue();
    });
    try {
      await page.keyboard.press('Enter');
      if (heldPiece > 0) await writing;
      if (inProgressWindow) await page.waitForSelector('.overlay .dlg-title:text-is("Renaming")');
      await page.keyboard.press('Escape');
      release();
      await page.waitForFunction(() => document.querySelector('.mr-dlg .mr-status')?.textContent === 'Renaming cancelled.');
    } finally {
      release();
      await page.unroute('**/fs_write');
    }
    if (heldPiece > 0) expect(pieces).toBe(heldPiece);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.mr-dlg', { state: 'detached' });
    expect(readFileSync(at('large.zip')).equals(before)).toBe(true);
    expect(readdirSync(home).filter((name) => name.includes('part'))).toEqual([]);
    expect(await keys.names('left')).toEqual(['..', ...LARGE]);
  });
});

describe('many small entries copied out of a zip', () => {
  it('share their requests, as small files between desktop folders do', async () => {
    await keys.place('left', home, ['out']);
    await keys.place('right', home, ['small.zip']);
    await keys.cursorTo('right', 'small');
    requests.length = 0;
    await keys.copyOver('F5');
    expect(await keys.reportBox()).toEqual({ title: `Copy: ${SMALL.length} items.`, lines: [] });
    expect(readdirSync(at('out', 'small')).sort()).toEqual(SMALL);
    expect(readFileSync(at('out', 'small', SMALL[7]!), 'utf8')).toBe(`small ${SMALL[7]}\n`.repeat(20));
    const writes = requests.filter((command) => command.startsWith('fs_write'));
    expect(writes.length).toBeGreaterThan(0);
    expect(writes.length).toBeLessThanOrEqual(SMALL.length / 10);
  });
});

describe('names into a zip', () => {
  it('a pack to zip refuses each name holding a backslash, with what lies below it; the others go in', async () => {
    await keys.place('right', home, ['out']);
    await keys.place('left', home, ['names']);
    await markAll('left');
    await keys.clearToast();
    await page.keyboard.press('Alt+F5');
    await keys.dialogTitled('Pack (Alt+F5)');
    await page.keyboard.type('named');
    await page.keyboard.press('Tab');
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => (document.querySelector('.overlay:last-child input') as HTMLInputElement).value === 'named.zip');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Enter');
    expect(await keys.reportBox()).toEqual({
      title: 'Packed: 2 problems',
      lines: ['dir\\sub: Names cannot contain / or \\.', 'a\\..\\..\\escape.txt: Names cannot contain / or \\.'],
    });
    expect(zipNames(at('out', 'named.zip'))).toEqual(['fine.txt']);
  });
});

describe('a zip whose entries share their data', () => {
  it('is refused as damaged when it is entered', async () => {
    await keys.place('right', home, []);
    await keys.cursorTo('right', 'shared.zip');
    await keys.clearToast();
    await page.keyboard.press('Enter');
    // the failure's own words are the zip reader's; what matters is that nothing of it is listed
    await page.waitForSelector('.toast.show.error');
    expect(await page.textContent('.panel.right .hdr .path')).toBe(home);
  });
});
