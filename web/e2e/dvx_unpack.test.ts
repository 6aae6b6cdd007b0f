// Unpacking .dvx archives by keyboard against the loopback server's test host: an archive a panel holds
// open is unpacked with the password it was opened with, existing files are asked about only once a name is
// taken, unpacks count the files they wrote as zips do,
// a locked archive damaged after its first part is reported as damaged without asking its password again,
// and P holds a .dvx pack and its unpack in the core: the bytes on disk stop growing until Resume, and
// what comes out equals what went in.
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync, rmSync, statSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { crc32, gzipSync } from 'node:zlib';
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { panelKeys } from './panel_keys';
import { standsStill } from './stands_still';
import { appStarted, openHarness, tempHome, writeNoise, type Harness } from './support';

const PASSWORD = 'correct horse';
const TREE_FILES = ['a.txt', 'b.txt', 'sub/c.txt', 'sub/deeper/d.txt'];
const DOCUMENTS = ['Budget.xlsx', 'Letter.odt', 'Minutes.txt', 'Quarterly Report.pdf', 'Travel.pdf'];
// An encrypted body is sealed in chunks of 65,536 bytes, each 65,556 bytes in the file after the 59 header bytes.
const HEADER_BYTES = 59;
const CHUNK_BYTES = 65_556;

let home: string;
let opened: Harness | undefined;
let page: Page;
let keys: ReturnType<typeof panelKeys>;

const at = (...names: string[]) => ({ drive: 'C', path: join(home, ...names).split('/').filter(Boolean) });
const file = (...parts: string[]) => readFileSync(join(home, ...parts));

// A gzip file: level 4 stores its text and rebuilds the Deflate stream when unpacking, which takes a
// while, so an unpack can be caught mid-way.
function writeGzippedText(path: string, bytes: number): void {
  const lines: string[] = [];
  let seed = 11;
  for (let length = 0; length < bytes; ) {
    seed = (seed * 1_103_515_245 + 12_345) % 2 ** 31;
    const line = `record ${seed % 100_003} of panel ${seed % 89} in folder ${seed % 7919}\n`;
    lines.push(line);
    length += line.length;
  }
  writeFileSync(path, gzipSync(lines.join(''), { level: 6 }));
}

// A stored archive of files whose names another program wrote: record by record, as the format has them.
function writeStoredArchive(path: string, files: Record<string, string>): void {
  const parts = [Buffer.from([0x89, 0x44, 0x56, 0x58, 0x0d, 0x0a, 0x1a, 0x0a, 3, 0, 0, 0])];
  for (const [name, text] of Object.entries(files)) {
    const nameBytes = Buffer.from(name);
    const head = Buffer.alloc(3 + nameBytes.length + 20);
    head.writeUInt8(1, 0);
    head.writeUInt16LE(nameBytes.length, 1);
    nameBytes.copy(head, 3);
    head.writeBigUInt64LE(1_700_000_000n, 3 + nameBytes.length);
    head.writeUInt32LE(0o644, 11 + nameBytes.length);
    head.writeBigUInt64LE(BigInt(text.length), 15 + nameBytes.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32LE(crc32(text));
    parts.push(head, Buffer.from(text), crc);
  }
  const end = Buffer.alloc(9);
  end.writeBigUInt64LE(BigInt(Object.keys(files).length), 1);
  writeFileSync(path, Buffer.concat([...parts, end]));
}

// Packs through the core the way the page does, to have archives to unpack.
async function packForTest(name: string, source: string, level: number, password: string | null): Promise<void> {
  await page.evaluate(([args]) => window.qvHarness.bridge!.invoke('dvx_create', args), [
    { ...at('archives', name), sources: [at(source)], level, password },
  ] as const);
}

// Every byte in a folder's files, part files among them.
function bytesIn(folder: string): number {
  const walk = (dir: string): number =>
    readdirSync(dir, { withFileTypes: true }).reduce((sum, e) => sum + (e.isDirectory() ? walk(join(dir, e.name)) : statSync(join(dir, e.name)).size), 0);
  return walk(join(home, folder));
}

const partFiles = (folder: string) => readdirSync(join(home, folder)).filter((name) => name.includes('.tbrx-part-'));

beforeAll(async () => {
  home = tempHome();
  for (const folder of ['tree/sub/deeper', 'tree/empty', 'archives', 'big', 'packed', 'out10', 'out11-dvx', 'out11-zip', 'out11-open', 'out12', 'many', 'out13', 'Documents', 'out14', 'out15', 'out16', 'named/sub', 'out17', 'out18']) {
    mkdirSync(join(home, folder), { recursive: true });
  }
  for (const name of TREE_FILES) writeFileSync(join(home, 'tree', name), `${name}\n`.repeat(100));
  for (let i = 10; i < 40; i++) writeFileSync(join(home, 'many', `f${i}.bin`), randomBytes(20_000));
  for (const name of DOCUMENTS) writeFileSync(join(home, 'Documents', name), `the text of ${name}\n`.repeat(200));
  // bytes zstd leaves as they are, so the names beside them stay readable in the frame
  for (const name of ['b.txt', 'sub/a.txt']) writeFileSync(join(home, 'named', name), randomBytes(3000));
  writeNoise(join(home, 'big', 'noise.bin'), 32 * 1024 * 1024);
  writeGzippedText(join(home, 'big', 'words.txt.gz'), 24 * 1024 * 1024);
  execFileSync('zip', ['-q', '-r', join(home, 'archives', 'tree.zip'), 'tree'], { cwd: home });
  opened = await openHarness({ home });
  ({ page } = opened);
  keys = panelKeys(page);
  await appStarted(page);
  await packForTest('tree.dvx', 'tree', 3, null);
  await packForTest('locked.dvx', 'tree', 3, PASSWORD);
  // cut where a chunk ends: the chunk before the cut, opened as the last one, fails its check
  await packForTest('damaged.dvx', 'many', 0, PASSWORD);
  truncateSync(join(home, 'archives', 'damaged.dvx'), HEADER_BYTES + 3 * CHUNK_BYTES);
  await packForTest('docs.dvx', 'Documents', 0, null);
  // level 1: one zstd frame, whose checksum at its end is the only check of the names inside it
  await packForTest('named.dvx', 'named', 1, null);
  const named = readFileSync(join(home, 'archives', 'named.dvx'));
  named[named.indexOf('b.txt') + 2] ^= 1;
  writeFileSync(join(home, 'archives', 'named.dvx'), named);
  writeStoredArchive(join(home, 'archives', 'odd.dvx'), { './top.txt': 'top', 'dir//inner.txt': 'inner', '/abs/w.txt': 'w' });
});

afterAll(async () => {
  await opened?.close();
});

afterEach(async () => {
  await keys.closeDialogs();
});

// What comes first after the unpack's form: a question or a report box (its title, as "Password"; job windows
// aside), or the report's toast.
async function passwordOrReport(): Promise<string> {
  const first = await page.waitForFunction(
    () => {
      const title = [...document.querySelectorAll('.overlay:not(.job-overlay)')].at(-1)?.querySelector('.dlg-title')?.textContent;
      if (title && title !== 'Unpack (Alt+F9)') return title;
      return document.querySelector('.toast.show')?.textContent || null;
    },
    null,
  );
  return (await first.jsonValue()) as string;
}

// Alt+F9 on the archive under the cursor (or the archive the panel is inside), into the other panel's folder.
async function startUnpack(): Promise<void> {
  await keys.clearToast();
  await page.keyboard.press('Alt+F9');
  await keys.dialogTitled('Unpack (Alt+F9)');
  await page.keyboard.press('Enter');
}

function sameTree(unpacked: string): void {
  for (const name of TREE_FILES) expect(file(unpacked, 'tree', name).equals(file('tree', name))).toBe(true);
}

// Presses P once the job window shows, and waits until it says so.
async function pauseJob(): Promise<void> {
  await page.waitForSelector('.jobwin');
  await page.keyboard.press('p');
  await page.waitForSelector('.jobwin.paused');
  expect(await page.textContent('.jobwin .prog-file')).toMatch(/^Paused {2}- {2}/);
}

async function resumeJob(): Promise<void> {
  await page.keyboard.press('p');
  await page.waitForSelector('.jobwin.paused', { state: 'detached' });
}

describe('unpacking .dvx archives in the page', () => {
  it('an archive a tab holds open unpacks with the password it was opened with; once no tab holds it, the question comes again', async () => {
    await keys.place('right', home, ['out10']);
    await keys.place('left', home, ['archives']);
    await page.keyboard.press('Control+ArrowUp');
    await page.waitForSelector('.panel.left .tabs .tab.on:nth-child(2)');
    await keys.cursorTo('left', 'locked.dvx');
    await page.keyboard.press('Enter');
    await keys.dialogTitled('Password');
    await page.keyboard.type(PASSWORD);
    await page.keyboard.press('Enter');
    await keys.pathIs('left', `${home}/archives/locked.dvx`);
    await page.keyboard.press('Backspace');
    await keys.pathIs('left', `${home}/archives`);
    expect(await page.textContent('.panel.left .row.cur .nm')).toBe('locked.dvx');

    await startUnpack();
    expect(await passwordOrReport()).toMatch(/^Unpacked: /);
    sameTree('out10');

    // The tab that opened it closes; the first tab never opened it.
    await page.keyboard.press('Control+ArrowDown');
    await page.waitForSelector('.panel.left .tabs .tab', { state: 'detached' });
    await keys.pathIs('left', `${home}/archives`);
    await keys.cursorTo('left', 'locked.dvx');
    await startUnpack();
    expect(await passwordOrReport()).toBe('Password');
    expect(await page.textContent('.overlay:last-child .lbl')).toBe('Password of "locked.dvx":');
    await page.keyboard.press('Escape');
    await keys.toastIs('Unpacking cancelled.');
  });

  it('asks about existing files only once a name is taken: into an empty folder never; else once, after the rest is out', async () => {
    await page.evaluate(() => {
      const seen: string[] = ((window as unknown as { qvTitles: string[] }).qvTitles = []);
      new MutationObserver(() => {
        const title = document.querySelector('.overlay:last-child .dlg-title')?.textContent;
        if (title && seen.at(-1) !== title) seen.push(title);
      }).observe(document.body, { childList: true, subtree: true });
    });
    await keys.place('right', home, ['out17']);
    await keys.place('left', home, ['archives']);
    await keys.cursorTo('left', 'tree.dvx');
    await startUnpack();
    expect(await passwordOrReport()).toBe('Unpacked: 4 items.');
    expect(await page.evaluate(() => (window as unknown as { qvTitles: string[] }).qvTitles)).toEqual(['Unpack (Alt+F9)']);
    sameTree('out17');

    // one file changed since, one gone: the gone one comes back before the question about the changed ones
    writeFileSync(join(home, 'out17', 'tree', 'a.txt'), 'mine');
    rmSync(join(home, 'out17', 'tree', 'b.txt'));
    await startUnpack();
    await keys.dialogTitled('Existing files');
    expect([file('out17', 'tree', 'a.txt').toString(), file('out17', 'tree', 'b.txt').equals(file('tree', 'b.txt'))]).toEqual(['mine', true]);
    await page.keyboard.press('o');
    expect(await passwordOrReport()).toBe('Unpacked: 4 items.');
    sameTree('out17');
  });

  it('a locked archive damaged after its first part is damaged, not a wrong password: no second question, no second unpack', async () => {
    // the entry whose data the failing part held; nothing after it can be read to count what was left
    const damagedAt = /^The archive is damaged at "many\/f\d+\.bin"/;
    await keys.place('right', home, ['out13']);
    await keys.place('left', home, ['archives']);
    await keys.cursorTo('left', 'damaged.dvx');
    await startUnpack();
    expect(await passwordOrReport()).toBe('Password');
    await page.keyboard.type(PASSWORD);
    await page.keyboard.press('Enter');
    await page.waitForSelector('.overlay:last-child .lbl', { state: 'detached' });
    expect(await passwordOrReport()).toBe('Unpacked: 1 problem');
    const report = (await page.textContent('.overlay:last-child .msg p')) ?? '';
    expect(report).toMatch(/^damaged\.dvx: The archive is damaged at "many\/f\d+\.bin": the unpack stopped there, and the rest of the archive cannot be read\. Not unpacked: at least 1 \(many\/f\d+\.bin\)$/);
    await page.keyboard.press('Enter');
    // what lay before the damage, once, and nothing half-written
    const written = readdirSync(join(home, 'out13', 'many')).sort();
    expect(written.length).toBeGreaterThan(0);
    expect(written.length).toBeLessThan(30);
    for (const name of written) expect(file('out13', 'many', name).equals(file('many', name))).toBe(true);

    // opened as a folder, it says the same once
    await keys.clearToast();
    await page.keyboard.press('Enter');
    await keys.dialogTitled('Password');
    await page.keyboard.type(PASSWORD);
    await page.keyboard.press('Enter');
    await page.waitForSelector('.overlay:last-child .lbl', { state: 'detached' });
    expect(await passwordOrReport()).toMatch(damagedAt);
    await keys.pathIs('left', `${home}/archives`);
  });

  // Damage stops the unpack where it is found; the report says where, and what was not unpacked.
  it('a damaged document stops Alt+F9 and F5 out of the open archive, and the report names what was left', async () => {
    const left = `Not unpacked: 5 (${DOCUMENTS.map((name) => `Documents/${name}`).join(', ')})`;
    const stopped = `The archive is damaged at "Documents/Budget.xlsx": the unpack stopped there. ${left}`;
    // opened while it was whole
    await keys.place('right', home, ['out15']);
    await keys.place('left', home, ['archives', 'docs.dvx']);
    const archive = join(home, 'archives', 'docs.dvx');
    const bytes = readFileSync(archive);
    bytes[bytes.indexOf('the text of Budget.xlsx') + 100] ^= 1;
    writeFileSync(archive, bytes);

    await keys.cursorTo('left', 'Documents');
    await keys.copyOver('F5');
    expect(await keys.reportBox()).toEqual({ title: 'Copy: 1 problem', lines: [stopped] });
    expect(readdirSync(join(home, 'out15', 'Documents'))).toEqual([]);

    await keys.upTo('left', join(home, 'archives'));
    await keys.place('right', home, ['out14']);
    await keys.cursorTo('left', 'docs.dvx');
    await startUnpack();
    expect(await keys.reportBox()).toEqual({ title: 'Unpacked: 1 problem', lines: [`docs.dvx: ${stopped}`] });
    expect(readdirSync(join(home, 'out14', 'Documents'))).toEqual([]);
  });

  // The damage is found after the files were written: they stay, and the report says where they lie.
  it('a name damaged inside a zstd frame is reported with the files unpacked before the frame failed its check', async () => {
    await keys.place('right', home, ['out18']);
    await keys.place('left', home, ['archives']);
    await keys.cursorTo('left', 'named.dvx');
    await startUnpack();
    expect(await keys.reportBox()).toEqual({
      title: 'Unpacked: 1 problem',
      lines: [
        'named.dvx: Unpacked before the damage was found, perhaps under wrong names: 2 (named/b.uxt, named/sub/a.txt). ' +
          'The archive is damaged: a part of it is missing or has been changed.',
      ],
    });
    expect(file('out18', 'named', 'b.uxt').equals(file('named', 'b.txt'))).toBe(true);
    expect(file('out18', 'named', 'sub', 'a.txt').equals(file('named', 'sub', 'a.txt'))).toBe(true);
  });

  it('F5 writes the entries another program stored as "./a", "a//b" or "/a" by the names the panel shows', async () => {
    await keys.place('right', home, ['out16']);
    await keys.place('left', home, ['archives', 'odd.dvx']);
    expect(await keys.names('left')).toEqual(['..', 'abs', 'dir', 'top.txt']);
    await keys.clearToast();
    await page.keyboard.press('Control+a');
    await page.keyboard.press('F5');
    await keys.dialogTitled('Copy 3 items');
    await page.keyboard.press('Enter');
    await keys.toastIs('Copy: 3 items.');
    expect(['top.txt', 'dir/inner.txt', 'abs/w.txt'].map((name) => file('out16', name).toString())).toEqual(['top', 'inner', 'w']);
  });

  it('an unpack counts the files it wrote, from a .dvx as from a zip', async () => {
    const reports: string[] = [];
    for (const [name, folder] of [['tree.dvx', 'out11-dvx'], ['tree.zip', 'out11-zip']]) {
      await keys.place('right', home, [folder]);
      await keys.place('left', home, ['archives']);
      await keys.cursorTo('left', name);
      await startUnpack();
      reports.push(await passwordOrReport());
      sameTree(folder);
    }
    // from inside the open archive, whichever of its folders the panel shows
    await keys.place('right', home, ['out11-open']);
    await keys.place('left', home, ['archives', 'tree.dvx', 'tree', 'sub']);
    await startUnpack();
    reports.push(await passwordOrReport());
    sameTree('out11-open');
    expect(reports).toEqual(['Unpacked: 4 items.', 'Unpacked: 4 items.', 'Unpacked: 4 items.']);
  });

  it('P holds a .dvx pack and then its unpack in the core until Resume; what is unpacked equals the source', async () => {
    const sourceBytes = bytesIn('big');
    await keys.place('right', home, ['packed']);
    await keys.place('left', home, ['big']);
    await keys.cursorTo('left', 'noise.bin');
    await page.keyboard.press('Insert');
    await page.keyboard.press('Insert');
    await keys.clearToast();
    await page.keyboard.press('Alt+F5');
    await keys.dialogTitled('Pack (Alt+F5)');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.press('ArrowDown');
    expect(await page.$$eval('.overlay:last-child select', (els) => els.map((e) => (e as HTMLSelectElement).value))).toEqual(['dvx', '4']);
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Enter');
    await expect.poll(() => bytesIn('packed')).toBeGreaterThan(0);
    await pauseJob();
    await standsStill(() => bytesIn('packed'));
    // caught mid-way: the archive is still its part file
    expect([readdirSync(join(home, 'packed')).length, partFiles('packed').length]).toEqual([1, 1]);
    await resumeJob();
    await keys.toastIs('Packed: 2 items.');
    expect(readdirSync(join(home, 'packed'))).toEqual(['big.dvx']);

    await keys.place('left', home, ['out12']);
    await keys.cursorTo('right', 'big.dvx');
    await startUnpack();
    await expect.poll(() => bytesIn('out12')).toBeGreaterThan(0);
    await pauseJob();
    const held = await standsStill(() => bytesIn('out12'));
    expect(held).toBeLessThan(sourceBytes);
    await resumeJob();
    expect(await passwordOrReport()).toMatch(/^Unpacked: /);
    for (const name of ['noise.bin', 'words.txt.gz']) expect(file('out12', name).equals(file('big', name))).toBe(true);
  });
});
