// Links into zips, by keyboard against the loopback server, as `zip -y` stores them (made on Unix, mode
// 0120777, the link's text as its data), checked with zipinfo, 7-Zip and Python's zipfile on what the page
// wrote: Alt+F5 of a tree holding links to a file and to nowhere, and F5 and F6 of a link into an open zip; a
// link to a folder stays out as a problem of the job.
import { execFileSync } from 'node:child_process';
import { existsSync, lstatSync, mkdirSync, readlinkSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { makeZip } from '../test/support/zip_fixtures';
import { panelKeys } from './panel_keys';
import { openApp, tempHome, type Server } from './support';
import { zipinfo } from './zipinfo';

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
let keys: ReturnType<typeof panelKeys>;
const pageErrors: string[] = [];

const at = (...names: string[]) => join(home, ...names);

// What Python's zipfile reads of each link entry: its system, its mode and its data.
function pythonLinks(zip: string): string[] {
  const script = `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for info in z.infolist():
        if (info.external_attr >> 16) & 0o170000 == 0o120000:
            print(info.filename, info.create_system, oct(info.external_attr >> 16), z.read(info).decode())
`;
  return execFileSync('/usr/bin/python3', ['-c', script, zip], { encoding: 'utf8' }).trim().split('\n');
}

// 7-Zip's listing of the zip: each entry's attributes (" lrwxrwxrwx" and the like, as for zip -y) by path.
function sevenZipAttributes(zip: string): Record<string, string> {
  const records = execFileSync('7zz', ['l', '-slt', zip], { encoding: 'utf8' }).split('\n\n');
  const attributes: Record<string, string> = {};
  for (const record of records) {
    const path = /^Path = (.*)$/m.exec(record)?.[1];
    const attribute = /^Attributes = (.*)$/m.exec(record)?.[1];
    if (path && attribute && !path.endsWith('.zip')) attributes[path] = attribute;
  }
  return attributes;
}

beforeAll(async () => {
  home = tempHome();
  mkdirSync(at('src', 'tree', 'sub'), { recursive: true });
  writeFileSync(at('src', 'tree', 'hello.txt'), 'hello\n');
  writeFileSync(at('src', 'tree', 'sub', 'x.txt'), 'x\n');
  symlinkSync('hello.txt', at('src', 'tree', 'link'));
  symlinkSync('missing.txt', at('src', 'tree', 'gone'));
  symlinkSync('sub', at('src', 'tree', 'dlink'));
  symlinkSync('tree/hello.txt', at('src', 'moved'));
  for (const folder of ['out', 'unpacked']) mkdirSync(at(folder));
  writeFileSync(at('box.zip'), makeZip({ 'kept.txt': 'kept' }));
  ({ server, browser, page } = await openApp(home, pageErrors));
  keys = panelKeys(page);
});

afterEach(() => keys.closeDialogs());

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
  expect(pageErrors).toEqual([]);
});

describe('Alt+F5 of a tree holding links', () => {
  it('stores the links to a file and to nowhere as links, as zip -y does, and leaves the link to a folder out', async () => {
    await keys.place('right', home, ['out']);
    await keys.place('left', home, ['src']);
    await keys.cursorTo('left', 'tree');
    await keys.clearToast();
    await page.keyboard.press('Alt+F5');
    await keys.dialogTitled('Pack (Alt+F5)');
    await page.keyboard.press('Tab');
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => (document.querySelector('.overlay:last-child input') as HTMLInputElement).value === 'tree.zip');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Enter');
    expect(await keys.reportBox()).toEqual({ title: 'Packed: 1 problem', lines: ['"tree/dlink" is a link to a folder and was not copied'] });
    const zip = at('out', 'tree.zip');
    execFileSync('unzip', ['-tqq', zip]);
    expect(zipinfo(zip).sort()).toEqual([
      'drwxr-xr-x unx tree/',
      'drwxr-xr-x unx tree/sub/',
      '-rw-r--r-- unx tree/hello.txt',
      '-rw-r--r-- unx tree/sub/x.txt',
      'lrwxrwxrwx unx tree/gone',
      'lrwxrwxrwx unx tree/link',
    ].sort());
    expect(pythonLinks(zip).sort()).toEqual(['tree/gone 3 0o120777 missing.txt', 'tree/link 3 0o120777 hello.txt']);
    const attributes = sevenZipAttributes(zip);
    expect([attributes['tree/link'], attributes['tree/gone']]).toEqual([' lrwxrwxrwx', ' lrwxrwxrwx']);
    execFileSync('unzip', ['-q', zip, '-d', at('unpacked')]);
    expect([readlinkSync(at('unpacked', 'tree', 'link')), readlinkSync(at('unpacked', 'tree', 'gone'))]).toEqual(['hello.txt', 'missing.txt']);
  });
});

describe('a link copied or moved into an open zip', () => {
  it('F5 stores it as a link; F6 too, and removes the link, never what it leads to', async () => {
    await keys.place('right', home, ['box.zip']);
    await keys.place('left', home, ['src', 'tree']);
    await keys.cursorTo('left', 'link');
    await keys.copyOver('F5');
    expect(await keys.reportBox()).toEqual({ title: 'Copy: 1 item.', lines: [] });
    await keys.upTo('left', at('src'));
    await keys.cursorTo('left', 'moved');
    await keys.copyOver('F6');
    expect(await keys.reportBox()).toEqual({ title: 'Move: 1 item.', lines: [] });
    const zip = at('box.zip');
    execFileSync('unzip', ['-tqq', zip]);
    expect(zipinfo(zip).sort()).toEqual(['-rw---- fat kept.txt', 'lrwxrwxrwx unx link', 'lrwxrwxrwx unx moved'].sort());
    expect(pythonLinks(zip).sort()).toEqual(['link 3 0o120777 hello.txt', 'moved 3 0o120777 tree/hello.txt']);
    expect(existsSync(at('src', 'moved')) || lstatSync(at('src', 'moved'), { throwIfNoEntry: false }) !== undefined).toBe(false);
    expect(lstatSync(at('src', 'tree', 'hello.txt')).isFile()).toBe(true);
  });
});
