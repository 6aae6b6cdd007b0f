// Names and modes of zips by keyboard against the loopback server, read back by Info-ZIP's tools: a pack
// to zip and a copy into a zip write a name that is not UTF-8 as its own bytes and every entry as made
// on Unix with the file's mode; a zip made by `zip` with UTF-8 names shows them, keeps them through F7
// inside it and comes out equal to its source through Alt+F9; a write into a crafted zip keeps every
// entry it did not change.
import { execFileSync } from 'node:child_process';
import { chmodSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { storedRecords } from '../test/support/zip_fixtures';
import { panelKeys } from './panel_keys';
import { openApp, tempHome, type Server } from './support';
import { zipinfo } from './zipinfo';

const UTF8_FLAG = 0x800;
const CAFE = Buffer.from('caf\xe9.txt', 'latin1');
// what the page shows for it: the byte that is not UTF-8 as U+FFFD
const CAFE_SHOWN = 'caf\uFFFD.txt';

let home: string;
let server: Server;
let browser: Browser;
let page: Page;
let keys: ReturnType<typeof panelKeys>;
const pageErrors: string[] = [];

const at = (...names: string[]) => join(home, ...names);

// Names in a folder as bytes (Latin-1), sorted, with their permission bits.
function filesIn(folder: string): string[] {
  return readdirSync(folder, { encoding: 'buffer' })
    .map((name) => `${name.toString('latin1')} ${(statSync(Buffer.concat([Buffer.from(folder + '/'), name])).mode & 0o777).toString(8)}`)
    .sort();
}

// Python's zipfile makes entries no page would: names that climb out, several of one name, a link.
function craftedZip(path: string): void {
  const script = `
import sys, zipfile, warnings
warnings.simplefilter('ignore')
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name, mode in [('../x', 0o100644), ('a/../../x', 0o100644), ('..', 0o100644), ('', 0o100644), ('dup.txt', 0o100644),
                       ('dup.txt', 0o100600), ('d/x.txt', 0o100644), ('d//x.txt', 0o100644), ('./d/x.txt', 0o100644),
                       ('folder/', 0o040755), ('run.sh', 0o100755), ('link', 0o120777)]:
        info = zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6))
        info.create_system = 3
        info.external_attr = mode << 16
        z.writestr(info, 'target' if mode >> 12 == 0o12 else 'content of ' + name)
`;
  execFileSync('/usr/bin/python3', ['-c', script, path]);
}

beforeAll(async () => {
  home = tempHome();
  mkdirSync(at('names'));
  writeFileSync(Buffer.concat([Buffer.from(at('names') + '/'), CAFE]), 'latin');
  writeFileSync(at('names', 'résumé.txt'), 'cv');
  writeFileSync(at('names', 'run.sh'), '#!/bin/sh\necho hi\n');
  chmodSync(Buffer.concat([Buffer.from(at('names') + '/'), CAFE]), 0o644);
  chmodSync(at('names', 'résumé.txt'), 0o640);
  chmodSync(at('names', 'run.sh'), 0o755);
  for (const folder of ['out', 'made', 'unpacked', 'extracted']) mkdirSync(at(folder));
  // a zip as Debian's zip makes one: UTF-8 names without the UTF-8 flag
  mkdirSync(at('made', 'src', 'naïve'), { recursive: true });
  writeFileSync(at('made', 'src', 'résumé.txt'), 'cv');
  writeFileSync(at('made', 'src', 'naïve', 'ünïcode.txt'), 'u');
  writeFileSync(at('made', 'readme.txt'), 'r');
  execFileSync('zip', ['-qr', at('made.zip'), 'src'], { cwd: at('made') });
  craftedZip(at('crafted.zip'));
  execFileSync('zip', ['-q', at('plain.zip'), 'readme.txt'], { cwd: at('made') });
  ({ server, browser, page } = await openApp(home, pageErrors));
  keys = panelKeys(page);
});

afterEach(() => keys.closeDialogs());

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
  expect(pageErrors).toEqual([]);
});

describe('names and modes of zips', () => {
  it('a pack to zip writes a name that is not UTF-8 as its bytes, and the modes, as unzip reads them', async () => {
    await keys.place('right', home, ['out']);
    await keys.place('left', home, ['names']);
    for (const name of [CAFE_SHOWN, 'résumé.txt', 'run.sh']) {
      await keys.cursorTo('left', name);
      await page.keyboard.press('Insert');
    }
    await keys.clearToast();
    await page.keyboard.press('Alt+F5');
    await keys.dialogTitled('Pack (Alt+F5)');
    await page.keyboard.type('packed');
    await page.keyboard.press('Tab');
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => (document.querySelector('.overlay:last-child input') as HTMLInputElement).value === 'packed.zip');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Enter');
    await keys.toastIs('Packed: 3 items.');

    const zip = at('out', 'packed.zip');
    expect(execFileSync('unzip', ['-t', zip]).toString()).toContain('No errors detected');
    expect(zipinfo(zip).sort()).toEqual(['-rw-r--r-- unx caf\xe9.txt', `-rw-r----- unx ${Buffer.from('résumé.txt').toString('latin1')}`, '-rwxr-xr-x unx run.sh'].sort());
    const flags = Object.fromEntries(storedRecords(readFileSync(zip)).map((r) => [r.name, r.flags & UTF8_FLAG]));
    expect(flags['caf\xe9.txt']).toBe(0);
    execFileSync('unzip', ['-q', zip, '-d', at('extracted')]);
    expect(filesIn(at('extracted'))).toEqual(filesIn(at('names')));
  });

  it('a zip made by zip shows its UTF-8 names, keeps them through F7 inside it, and unpacks equal to its source', async () => {
    await keys.place('left', home, ['unpacked']);
    await keys.place('right', home, ['made.zip', 'src']);
    expect((await keys.names('right')).sort()).toEqual(['..', 'naïve', 'résumé.txt']);
    await page.keyboard.press('F7');
    await keys.dialogTitled('New folder');
    await page.keyboard.type('new');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => [...document.querySelectorAll('.panel.right .row .nm')].some((e) => e.textContent === 'new'));
    expect(execFileSync('unzip', ['-Z1', at('made.zip')], { encoding: 'latin1' }).trim().split('\n').sort()).toEqual(
      ['src/', 'src/naïve/', 'src/naïve/ünïcode.txt', 'src/new/', 'src/résumé.txt'].map((name) => Buffer.from(name).toString('latin1')).sort(),
    );

    await keys.upTo('right', home);
    await keys.cursorTo('right', 'made.zip');
    await keys.clearToast();
    await page.keyboard.press('Alt+F9');
    await keys.dialogTitled('Unpack (Alt+F9)');
    await page.keyboard.press('Enter');
    await keys.toastIs('Unpacked: 2 items.');
    mkdirSync(at('made', 'src', 'new'));
    execFileSync('diff', ['-r', at('made', 'src'), at('unpacked', 'src')]);
  });

  it('a copy into a zip writes a name that is not UTF-8 as its bytes, made on Unix with the mode', async () => {
    await keys.place('right', home, ['plain.zip']);
    await keys.place('left', home, ['names']);
    for (const name of [CAFE_SHOWN, 'run.sh']) {
      await keys.cursorTo('left', name);
      await keys.copyOver('F5');
      await keys.toastIs('Copy: 1 item.');
    }
    expect(zipinfo(at('plain.zip')).slice(1)).toEqual(['-rw-r--r-- unx caf\xe9.txt', '-rwxr-xr-x unx run.sh']);
    const cafe = storedRecords(readFileSync(at('plain.zip'))).find((r) => r.name === 'caf\xe9.txt');
    expect(cafe?.flags).toBe(0);
  });

  it('a write into a crafted zip keeps every entry it did not change', async () => {
    const before = execFileSync('zipinfo', ['-T', at('crafted.zip')], { encoding: 'latin1' }).split('\n').slice(2, -2);
    await keys.place('right', home, ['crafted.zip']);
    await keys.place('left', home, ['names']);
    expect(await keys.names('right')).toEqual(['..', 'd', 'folder', 'dup.txt', 'link', 'run.sh']);
    await keys.cursorTo('left', 'run.sh');
    await keys.clearToast();
    await page.keyboard.press('F5');
    await keys.dialogTitled('Copy (F5)');
    await page.keyboard.press('End');
    await page.keyboard.type('.copy');
    await page.keyboard.press('Enter');
    await keys.toastIs('Copy: 1 item.');
    const after = execFileSync('zipinfo', ['-T', at('crafted.zip')], { encoding: 'latin1' }).split('\n').slice(2, -2);
    expect(after.slice(0, -1)).toEqual(before);
    expect(after.at(-1)).toMatch(/^-rwxr-xr-x .* unx .* run\.sh\.copy$/);
    expect(execFileSync('/usr/bin/python3', ['-m', 'zipfile', '-t', at('crafted.zip')], { encoding: 'utf8' }).trim()).toBe('Done testing');
  });
});
