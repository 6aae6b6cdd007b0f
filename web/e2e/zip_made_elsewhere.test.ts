// Zips made by other tools, by keyboard against the loopback server, checked with zipinfo and on disk: names
// without the UTF-8 flag from Windows are code page 437 as unzip reads them; F5 out of a zip of more than
// 65,535 entries (zip64 end records) gives files and folders their stored times; one part of a split zip is
// refused when it is entered, with its own words; a zip's comment outlasts changes made in the page; times
// round-trip to the second across time zones through the extended-timestamp field, both ways: out of a zip
// made in New York, and into a zip that unzip reads in New York. The page and the server run in UTC.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, statSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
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

const at = (...names: string[]) => join(home, ...names);
const MANY = 66_000;

// Python's zipfile writes the entries; `names` are patched to their stored bytes afterwards, as zipfile
// flags every name that is not ASCII as UTF-8. Each entry: name, date and time, content (None: a folder).
function pythonZip(path: string, host: number, entries: string, names: Record<string, string> = {}): void {
  const script = `
import sys, zipfile
host, entries, names = int(sys.argv[2]), eval(sys.argv[3]), eval(sys.argv[4])
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name, when, content in entries:
        info = zipfile.ZipInfo(name, when)
        info.create_system = host
        info.external_attr = 0x10 if content is None else 0
        z.writestr(info, b'' if content is None else content)
data = open(sys.argv[1], 'rb').read()
for placeholder, stored in names.items():
    data = data.replace(placeholder.encode(), stored.encode('latin1'))
open(sys.argv[1], 'wb').write(data)
`;
  execFileSync('/usr/bin/python3', ['-c', script, path, String(host), entries, JSON.stringify(names)]);
}

// zipinfo's time of each named entry (yyyymmdd.hhmmss), and the same form of a file's time on disk.
function zipinfoTimes(zip: string, names: readonly string[]): string[] {
  const lines = execFileSync('zipinfo', ['-T', zip, ...names], { encoding: 'utf8' }).trim().split('\n');
  return names.map((name) => lines.find((line) => line.endsWith(` ${name}`))!.split(/ +/)[6]!);
}

// Seconds since 1970 of the file's time on disk.
const diskSeconds = (path: string) => Math.floor(statSync(path).mtimeMs / 1000);

function zipComment(zip: string): string {
  return execFileSync('/usr/bin/python3', ['-c', 'import sys, zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).comment.hex())', zip], { encoding: 'utf8' });
}

const COMMENT = 'made by zip -z\nsecond line: caf\u00e9';
// Odd seconds (zip rounds a DOS time up, bsdtar down), and a day that differs between UTC and New York.
const TIMES: Record<string, string> = {
  'ny/odd.txt': '2021-06-15T05:06:07Z',
  'ny/inner/late.txt': '2020-01-01T03:30:59Z',
  'ny/inner': '2019-03-04T05:06:09Z',
  'ny': '2018-07-08T09:10:11Z',
};

function diskTime(path: string): string {
  const d = statSync(path).mtime;
  const two = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}.${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
}

beforeAll(async () => {
  home = tempHome();
  mkdirSync(at('out'));
  // café.txt and Größe.txt as a Windows tool stores them: code page 437, no UTF-8 flag
  pythonZip(at('windows.zip'), 0, `[('cafX.txt', (2020, 1, 2, 3, 4, 6), b'c'), ('GrXYe.txt', (2020, 1, 2, 3, 4, 6), b'g')]`, {
    'cafX.txt': 'caf\x82.txt',
    'GrXYe.txt': 'Gr\x94\xe1e.txt',
  });
  pythonZip(
    at('many.zip'),
    3,
    `[('d/', (2019, 5, 6, 7, 8, 10), None), ('d/inner/', (2018, 3, 4, 5, 6, 8), None), ('d/inner/a.txt', (2017, 1, 2, 3, 4, 6), b'a'),
      ('d/b.txt', (2016, 7, 8, 9, 10, 12), b'b')] + [('many/%05d' % i, (2020, 1, 1, 0, 0, 0), b'') for i in range(${MANY})]`,
  );
  mkdirSync(at('parts'));
  writeFileSync(at('parts', 'big.bin'), Buffer.alloc(300_000, 7).map((_, i) => (i * 7919) % 251));
  execFileSync('zip', ['-q', '-0', '-s', '64k', at('split.zip'), 'big.bin'], { cwd: at('parts') });
  mkdirSync(at('src'));
  writeFileSync(at('src', 'note.txt'), 'a note\n');
  writeFileSync(at('src', 'gone.txt'), 'kept, then deleted\n');
  execFileSync('zip', ['-q', at('commented.zip'), 'gone.txt'], { cwd: at('src') });
  execFileSync('zip', ['-qz', at('commented.zip')], { input: COMMENT });
  const fresh = Date.parse('2022-03-04T05:06:07Z') / 1000;
  writeFileSync(at('src', 'fresh.txt'), 'fresh\n');
  utimesSync(at('src', 'fresh.txt'), fresh, fresh);
  execFileSync('zip', ['-q', at('box.zip'), 'note.txt'], { cwd: at('src') });
  mkdirSync(at('made', 'ny', 'inner'), { recursive: true });
  writeFileSync(at('made', 'ny', 'odd.txt'), 'odd\n');
  writeFileSync(at('made', 'ny', 'inner', 'late.txt'), 'late\n');
  for (const [name, when] of Object.entries(TIMES)) utimesSync(at('made', name), Date.parse(when) / 1000, Date.parse(when) / 1000);
  execFileSync('zip', ['-qr', at('ny.zip'), 'ny'], { cwd: at('made'), env: { ...process.env, TZ: 'America/New_York' } });
  process.env.TZ = 'UTC';
  ({ server, browser, page } = await openApp(home, pageErrors, { env: { TZ: 'UTC' } }));
  keys = panelKeys(page);
});

afterEach(() => keys.closeDialogs());

afterAll(async () => {
  await browser?.close();
  server?.process.kill();
  expect(pageErrors).toEqual([]);
});

describe('names of a zip made on Windows', () => {
  it('are code page 437, in the panel and on disk after F5 out, as unzip gives them', async () => {
    expect(execFileSync('zipinfo', [at('windows.zip')], { encoding: 'latin1' })).toContain(' fat ');
    await keys.place('left', home, ['out']);
    await keys.place('right', home, ['windows.zip']);
    expect(await keys.names('right')).toEqual(['..', 'café.txt', 'Größe.txt']);
    await keys.focusPanel('right');
    await page.keyboard.press('Control+a');
    await keys.clearToast();
    await page.keyboard.press('F5');
    await keys.dialogTitled('Copy 2 items');
    await page.keyboard.press('Enter');
    expect(await keys.reportBox()).toEqual({ title: 'Copy: 2 items.', lines: [] });
    expect(readdirSync(at('out')).sort()).toEqual(['Größe.txt', 'café.txt']);
  });
});

describe('a zip of more than 65,535 entries', () => {
  it('F5 out gives its files and folders their stored times', async () => {
    const names = ['d/', 'd/inner/', 'd/inner/a.txt', 'd/b.txt'];
    const stored = zipinfoTimes(at('many.zip'), names);
    expect(stored).toEqual(['20190506.070810', '20180304.050608', '20170102.030406', '20160708.091012']);
    expect(execFileSync('unzip', ['-Z', '-h', at('many.zip')], { encoding: 'utf8' })).toContain(`number of entries: ${MANY + 4}`);
    await keys.place('left', home, ['out']);
    await keys.place('right', home, ['many.zip']);
    await keys.cursorTo('right', 'd');
    await keys.copyOver('F5');
    expect(await keys.reportBox()).toEqual({ title: 'Copy: 2 items.', lines: [] });
    expect(names.map((name) => diskTime(at('out', name)))).toEqual(stored);
  });
});

describe('one part of a split zip', () => {
  it('is refused when it is entered, with its own words', async () => {
    expect(readdirSync(home).filter((name) => name.startsWith('split.')).sort()).toEqual(['split.z01', 'split.z02', 'split.z03', 'split.z04', 'split.zip']);
    await keys.place('right', home, []);
    await keys.cursorTo('right', 'split.zip');
    await keys.clearToast();
    await page.keyboard.press('Enter');
    await keys.toastIs('This zip is one part of a zip split over several files. Join the parts into one zip (zip -s 0) to open it.');
    expect(await page.textContent('.panel.right .hdr .path')).toBe(home);
  });
});

describe('a zip with a comment', () => {
  it('keeps it after F5 in and after a delete', async () => {
    const stored = zipComment(at('commented.zip'));
    // zip ends its lines with CR LF
    expect(Buffer.from(stored, 'hex').toString('utf8')).toBe(COMMENT.replace('\n', '\r\n'));
    await keys.place('left', home, ['src']);
    await keys.place('right', home, ['commented.zip']);
    await keys.cursorTo('left', 'note.txt');
    await keys.copyOver('F5');
    expect(await keys.reportBox()).toEqual({ title: 'Copy: 1 item.', lines: [] });
    expect(zipComment(at('commented.zip'))).toBe(stored);
    await keys.cursorTo('right', 'gone.txt');
    await keys.clearToast();
    await page.keyboard.press('Shift+F8');
    await keys.dialogTitled('Delete permanently');
    await page.keyboard.press('Enter');
    await keys.toastIs('Deleted: 1 item.');
    execFileSync('unzip', ['-tqq', at('commented.zip')]);
    expect(execFileSync('unzip', ['-Z1', at('commented.zip')], { encoding: 'utf8' }).trim()).toBe('note.txt');
    expect(zipComment(at('commented.zip'))).toBe(stored);
  });
});

describe('times across time zones', () => {
  it('F5 out of a zip made in New York gives the times unzip gives, to the second', async () => {
    execFileSync('unzip', ['-q', at('ny.zip'), '-d', at('unzipped')], { env: { ...process.env, TZ: 'UTC' } });
    const unzipped = Object.keys(TIMES).map((name) => diskSeconds(at('unzipped', name)));
    expect(unzipped).toEqual(Object.values(TIMES).map((when) => Date.parse(when) / 1000));
    await keys.place('left', home, ['out']);
    await keys.place('right', home, ['ny.zip']);
    await keys.cursorTo('right', 'ny');
    await keys.copyOver('F5');
    expect(await keys.reportBox()).toEqual({ title: 'Copy: 2 items.', lines: [] });
    expect(Object.keys(TIMES).map((name) => diskSeconds(at('out', name)))).toEqual(unzipped);
  });

  it('a file copied into a zip comes out of it in New York with its time, to the second', async () => {
    await keys.place('left', home, ['src']);
    await keys.place('right', home, ['box.zip']);
    await keys.cursorTo('left', 'fresh.txt');
    await keys.copyOver('F5');
    expect(await keys.reportBox()).toEqual({ title: 'Copy: 1 item.', lines: [] });
    const newYork = { ...process.env, TZ: 'America/New_York' };
    // unzip takes the time from the local header, zipinfo from the central one
    execFileSync('unzip', ['-q', at('box.zip'), 'fresh.txt', '-d', at('in-new-york')], { env: newYork });
    expect(diskSeconds(at('in-new-york', 'fresh.txt'))).toBe(diskSeconds(at('src', 'fresh.txt')));
    const listed = execFileSync('zipinfo', ['-v', at('box.zip'), 'fresh.txt'], { encoding: 'utf8', env: newYork });
    expect(listed).toContain('file last modified on (UT extra field modtime): 2022 Mar 4 05:06:07 UTC');
  });
});
