// A zip made by `zip -y` on Unix, by keyboard against the loopback server: F5 out of it and Alt+F9 give
// files and folders with their stored modes and links as links (as unzip does), as F5 between desktop folders
// keeps the modes of the folders it makes; F4 and save of an entry keep its mode
// (zipinfo); marked files whose names a zip cannot hold are refused one by one; F2 shows the zip as another
// program changed it; a name without the UTF-8 flag made on Unix is Latin-1, bytes 0x80 to 0x9F included. A
// link that one zip unpacked is never written through by the next.
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, lstatSync, mkdirSync, readdirSync, readlinkSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { madeOnHost, makeZip, patchBytes } from '../test/support/zip_fixtures';
import { panelKeys } from './panel_keys';
import { openApp, tempHome, type Server } from './support';

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
let keys: ReturnType<typeof panelKeys>;
const pageErrors: string[] = [];

const at = (...names: string[]) => join(home, ...names);
// the entries of modes.zip at its root, as the panel lists them
const ENTRIES = ['d', 'dlink', 'link.txt', 'real.txt', 'run.sh', 'secret.txt'];

// zipinfo's mode column of each entry, by name.
function zipModes(zip: string): Record<string, string> {
  const lines = execFileSync('zipinfo', [zip], { encoding: 'latin1' }).split('\n').slice(2, -2);
  return Object.fromEntries(lines.map((line) => line.split(/ +/)).map((fields) => [fields.slice(8).join(' '), fields[0]!]));
}

const modeOf = (path: string) => (statSync(path).mode & 0o777).toString(8);

// What came out in `folder`: each file's and folder's permission bits, each link's text.
function cameOut(folder: string): Record<string, string> {
  const shown: Record<string, string> = {};
  for (const name of ['secret.txt', 'run.sh', 'real.txt', 'd', 'd/inner.txt', 'd/shut', 'd/shut/kept.txt']) shown[name] = modeOf(join(folder, name));
  for (const name of ['link.txt', 'dlink']) shown[name] = lstatSync(join(folder, name)).isSymbolicLink() ? `-> ${readlinkSync(join(folder, name))}` : 'not a link';
  return shown;
}

const AS_STORED = {
  'secret.txt': '600', 'run.sh': '700', 'real.txt': '640', d: '750', 'd/inner.txt': '604', 'd/shut': '500', 'd/shut/kept.txt': '644',
  'link.txt': '-> real.txt', dlink: '-> d',
};

async function markAll(side: 'left' | 'right', names: readonly string[]): Promise<void> {
  for (const name of names) {
    await keys.cursorTo(side, name);
    await page.keyboard.press('Insert');
  }
}

// F5 of the marked items, its question answered with Enter.
async function copyMarked(count: number): Promise<void> {
  await keys.clearToast();
  await page.keyboard.press('F5');
  await keys.dialogTitled(`Copy ${count} items`);
  await page.keyboard.press('Enter');
  await page.waitForFunction((t) => document.querySelector('.overlay:last-child .dlg-title')?.textContent !== t, `Copy ${count} items`);
}

beforeAll(async () => {
  home = tempHome();
  mkdirSync(at('src', 'd', 'shut'), { recursive: true });
  writeFileSync(at('src', 'secret.txt'), 'private\n');
  writeFileSync(at('src', 'run.sh'), '#!/bin/sh\necho run\n');
  writeFileSync(at('src', 'real.txt'), 'real\n');
  writeFileSync(at('src', 'd', 'inner.txt'), 'inner\n');
  writeFileSync(at('src', 'd', 'shut', 'kept.txt'), 'kept\n');
  chmodSync(at('src', 'd', 'shut', 'kept.txt'), 0o644);
  chmodSync(at('src', 'secret.txt'), 0o600);
  chmodSync(at('src', 'run.sh'), 0o700);
  chmodSync(at('src', 'real.txt'), 0o640);
  chmodSync(at('src', 'd', 'inner.txt'), 0o604);
  // a folder closed to writes, even its owner's, takes its mode after its contents
  chmodSync(at('src', 'd', 'shut'), 0o500);
  chmodSync(at('src', 'd'), 0o750);
  symlinkSync('real.txt', at('src', 'link.txt'));
  symlinkSync('d', at('src', 'dlink'));
  execFileSync('zip', ['-qry', at('modes.zip'), ...ENTRIES], { cwd: at('src') });
  mkdirSync(at('names'));
  for (const name of ['a\\..\\..\\escape.txt', 'dir\\inner.txt', 'fine.txt']) writeFileSync(at('names', name), name);
  writeFileSync(at('box.zip'), makeZip({ 'kept.txt': 'kept' }));
  const latin1 = (text: string) => Buffer.from(text, 'latin1');
  writeFileSync(at('latin.zip'), madeOnHost(patchBytes(makeZip({ 'caf12.txt': 'c' }), latin1('caf12.txt'), latin1('caf\x80\x9f.txt')), 3));
  for (const folder of ['out', 'unpacked', 'copied']) mkdirSync(at(folder));
  // link.zip holds the link `d` to a folder elsewhere, then through.zip a file below `d`
  mkdirSync(at('elsewhere'));
  mkdirSync(at('linked'));
  mkdirSync(at('through', 'd'), { recursive: true });
  symlinkSync(at('elsewhere'), at('linked', 'd'));
  writeFileSync(at('through', 'd', 'pwned.txt'), 'pwned');
  execFileSync('zip', ['-qry', at('link.zip'), 'd'], { cwd: at('linked') });
  execFileSync('zip', ['-qr', at('through.zip'), 'd'], { cwd: at('through') });
  mkdirSync(at('unpacked-twice'));
  ({ server, browser, page } = await openApp(home, pageErrors));
  keys = panelKeys(page);
});

afterEach(() => keys.closeDialogs());

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
  expect(pageErrors).toEqual([]);
});

describe('modes and links of a zip made on Unix', () => {
  it('F5 out of the zip gives each file its stored mode and each link as a link', async () => {
    await keys.place('left', home, ['out']);
    await keys.place('right', home, ['modes.zip']);
    await markAll('right', ENTRIES);
    await copyMarked(ENTRIES.length);
    expect(await keys.reportBox()).toEqual({ title: 'Copy: 7 items.', lines: [] });
    expect(cameOut(at('out'))).toEqual(AS_STORED);
  });

  it('Alt+F9 unpacks the same', async () => {
    await keys.place('left', home, ['unpacked']);
    await keys.place('right', home, []);
    await keys.cursorTo('right', 'modes.zip');
    await keys.clearToast();
    await page.keyboard.press('Alt+F9');
    await keys.dialogTitled('Unpack (Alt+F9)');
    await page.keyboard.press('Enter');
    expect((await keys.reportBox()).lines).toEqual([]);
    const folder = existsSync(at('unpacked', 'modes')) ? at('unpacked', 'modes') : at('unpacked');
    expect(cameOut(folder)).toEqual(AS_STORED);
  });

  it('Alt+F9 of a zip after one that left a link never writes through that link', async () => {
    await keys.place('left', home, ['unpacked-twice']);
    await keys.place('right', home, []);
    for (const zip of ['link.zip', 'through.zip']) {
      await keys.cursorTo('right', zip);
      await keys.clearToast();
      await page.keyboard.press('Alt+F9');
      await keys.dialogTitled('Unpack (Alt+F9)');
      await page.keyboard.press('Enter');
      const report = await keys.reportBox();
      if (zip === 'link.zip') expect(report).toEqual({ title: 'Unpacked: 1 item.', lines: [] });
      else expect(report.lines).toEqual(['through.zip: d/pwned.txt: A folder on the way was replaced by a link or a file']);
    }
    expect(readlinkSync(at('unpacked-twice', 'd'))).toBe(at('elsewhere'));
    expect(readdirSync(at('elsewhere'))).toEqual([]);
  });

  it('F5 between desktop folders gives the folders it makes their modes, inside a folder it merges into too, which keeps its own', async () => {
    await keys.place('left', home, ['copied']);
    await keys.place('right', home, ['src']);
    await keys.cursorTo('right', 'd');
    await keys.copyOver('F5');
    expect(await keys.reportBox()).toEqual({ title: 'Copy: 2 items.', lines: [] });
    expect(['d', 'd/shut', 'd/shut/kept.txt'].map((name) => modeOf(at('copied', name)))).toEqual(['750', '500', '644']);
    mkdirSync(at('merged', 'd'), { recursive: true });
    chmodSync(at('merged', 'd'), 0o711);
    await keys.place('left', home, ['merged']);
    await keys.place('right', home, ['src']);
    await keys.cursorTo('right', 'd');
    await keys.copyOver('F5');
    expect(await keys.reportBox()).toEqual({ title: 'Copy: 2 items.', lines: [] });
    expect(['d', 'd/shut'].map((name) => modeOf(at('merged', name)))).toEqual(['711', '500']);
  });

  it('F4 and save of an entry keeps its mode', async () => {
    const before = zipModes(at('modes.zip'));
    expect(before['secret.txt']).toBe('-rw-------');
    await keys.place('right', home, ['modes.zip']);
    await keys.cursorTo('right', 'secret.txt');
    await page.keyboard.press('F4');
    await page.waitForSelector('.editor .ed-line');
    await page.keyboard.press('Control+End');
    await page.keyboard.type('edited\n');
    await page.keyboard.press('Control+s');
    await page.waitForFunction(() => document.querySelector('.editor .v-title')?.textContent === 'secret.txt');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.editor', { state: 'detached' });
    expect(execFileSync('unzip', ['-p', at('modes.zip'), 'secret.txt']).toString()).toBe('private\nedited\n');
    expect(zipModes(at('modes.zip'))).toEqual(before);
  });
});

describe('names into a zip', () => {
  it('marked files whose names hold a backslash are refused one by one; the others go in', async () => {
    await keys.place('right', home, ['box.zip']);
    await keys.place('left', home, ['names']);
    await markAll('left', ['a\\..\\..\\escape.txt', 'dir\\inner.txt', 'fine.txt']);
    await copyMarked(3);
    expect(await keys.reportBox()).toEqual({
      title: 'Copy: 2 problems',
      lines: ['a\\..\\..\\escape.txt: Names cannot contain / or \\.', 'dir\\inner.txt: Names cannot contain / or \\.'],
    });
    expect(execFileSync('unzip', ['-Z1', at('box.zip')]).toString().trim().split('\n').sort()).toEqual(['fine.txt', 'kept.txt']);
  });

  it('shows a name without the UTF-8 flag made on Unix as Latin-1, bytes 0x80 to 0x9F included', async () => {
    await keys.place('right', home, ['latin.zip']);
    expect(await keys.names('right')).toEqual(['..', 'caf\u0080\u009f.txt']);
  });
});

describe('a zip that another program changed', () => {
  it('F2 reads it again: its new entries are listed and F3 shows their new content', async () => {
    await keys.place('right', home, ['modes.zip']);
    await keys.cursorTo('right', 'real.txt');
    writeFileSync(at('src', 'real.txt'), 'changed outside\n');
    writeFileSync(at('src', 'fresh.txt'), 'fresh\n');
    execFileSync('zip', ['-q', at('modes.zip'), 'real.txt', 'fresh.txt'], { cwd: at('src') });
    await page.keyboard.press('F2');
    await page.waitForFunction(() => [...document.querySelectorAll('.panel.right .row .nm')].some((e) => e.textContent === 'fresh.txt'));
    await keys.cursorTo('right', 'real.txt');
    await page.keyboard.press('F3');
    await page.waitForSelector('.v-content pre.v-text');
    expect(await page.textContent('.v-content')).toContain('changed outside');
    await page.keyboard.press('Escape');
  });
});
