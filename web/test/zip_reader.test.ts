// The page's reading of zips on crafted damage: structures refused at open, entries refused at read
// (with their texts), names that are also names of object members, zip64 figures, entry times.
// Info-ZIP's `unzip -t` judges each crafted zip too, so the table cannot drift from what is valid.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { zipSync } from 'fflate';
import { afterAll, describe, expect, it } from 'vitest';
import { dosTime } from '../src/fs/zip_directory';
import { detachedHome, ZipFs } from '../src/fs/zip_fs';
import { makeZip, markZip64, methodsOf, patchBytes, storedRecords } from './support/zip_fixtures';

const TIME = new Date(2021, 4, 6, 7, 8, 10);
const ALPHA = 'alpha, '.repeat(40);
const ascii = (text: string) => Uint8Array.from(new TextEncoder().encode(text));

const scratch = mkdtempSync(join(tmpdir(), 'zip-reader-'));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));
let scratchFiles = 0;

function unzipAccepts(zip: Uint8Array): boolean {
  const file = join(scratch, `${scratchFiles++}.zip`);
  writeFileSync(file, zip);
  return spawnSync('unzip', ['-tqq', file], { stdio: 'ignore' }).status === 0;
}

async function open(zip: Uint8Array, writeBack = async (_: Uint8Array) => {}): Promise<ZipFs> {
  return ZipFs.open('t', 't.zip', detachedHome(new Blob([zip as BlobPart]), writeBack));
}

// A copy of the zip with the edit applied through a little-endian view.
function edited(zip: Uint8Array, edit: (view: DataView, zip: Uint8Array) => void): Uint8Array {
  const copy = zip.slice();
  edit(new DataView(copy.buffer), copy);
  return copy;
}

// Offsets of the central headers, walked from the classic end record at the very end.
function centralHeaders(zip: Uint8Array): number[] {
  const view = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
  const end = zip.length - 22;
  const offsets: number[] = [];
  for (let i = 0, at = view.getUint32(end + 16, true); i < view.getUint16(end + 10, true); i++) {
    offsets.push(at);
    at += 46 + view.getUint16(at + 28, true) + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  return offsets;
}

const CENTRAL = { flags: 8, method: 10, compressedSize: 20, size: 24, localOffset: 42 } as const;
type CentralField = keyof typeof CENTRAL;

function setCentral(zip: Uint8Array, field: CentralField, value: (old: number) => number, entry = 0): Uint8Array {
  const at = centralHeaders(zip)[entry] + CENTRAL[field];
  return edited(zip, (view) => {
    if (field === 'flags' || field === 'method') view.setUint16(at, value(view.getUint16(at, true)), true);
    else view.setUint32(at, value(view.getUint32(at, true)) >>> 0, true);
  });
}

// The same change in the local header too, where readers that trust it would see it.
const LOCAL = { method: 8, compressedSize: 18 } as const;
function setBoth(zip: Uint8Array, field: keyof typeof LOCAL, value: (old: number) => number): Uint8Array {
  const local = new DataView(zip.buffer).getUint32(centralHeaders(zip)[0] + CENTRAL.localOffset, true) + LOCAL[field];
  return edited(setCentral(zip, field, value), (view) => {
    if (field === 'method') view.setUint16(local, value(view.getUint16(local, true)), true);
    else view.setUint32(local, value(view.getUint32(local, true)), true);
  });
}

const saturated = () => 0xffffffff;
const twoFiles = () => makeZip({ 'a.txt': ALPHA, 'b.txt': 'bravo' }, TIME);
const storedFile = () => makeZip({ 'a.txt': ALPHA }, TIME, 0);

// A zip64 archive whose one entry keeps all three figures in its zip64 extra field (`length` bytes of it
// counted in the field's own header), its own fields saturated.
function zip64WithExtra(length = 24): Uint8Array {
  const plain = zipSync({ 'big.txt': [ascii(ALPHA), { level: 6, mtime: TIME, extra: { 1: new Uint8Array(24) } }] });
  const at = centralHeaders(plain)[0];
  return markZip64(
    edited(plain, (view) => {
      const extra = at + 46 + view.getUint16(at + 28, true);
      view.setUint16(extra + 2, length, true);
      for (const [i, field] of [CENTRAL.size, CENTRAL.compressedSize, CENTRAL.localOffset].entries()) {
        view.setBigUint64(extra + 4 + 8 * i, BigInt(view.getUint32(at + field, true)), true);
        view.setUint32(at + field, 0xffffffff, true);
      }
    }),
  );
}

// The last column: whether `unzip -t` refuses the zip as well. It is lenient where it takes an entry's
// figures from its local header, and it never compares an entry's size.
describe('zips refused at open', () => {
  it.each<[string, () => Uint8Array, boolean]>([
    ['zip64, compressed size saturated, no zip64 extra', () => markZip64(setCentral(twoFiles(), 'compressedSize', saturated)), false],
    ['zip64, local header offset saturated, no zip64 extra', () => markZip64(setCentral(twoFiles(), 'localOffset', saturated)), true],
    ['size saturated, no zip64 extra', () => setCentral(twoFiles(), 'size', saturated), false],
    ['a zip64 extra too short for its figures', () => zip64WithExtra(16), false],
    ['a central directory cut short', () => edited(twoFiles(), (_, zip) => zip.fill(0, centralHeaders(zip)[1], zip.length - 22)), true],
    ['an end record counting more entries than there are', () => edited(twoFiles(), (view, zip) => [8, 10].forEach((at) => view.setUint16(zip.length - 22 + at, 3, true))), true],
    ['a central directory said to start past its end', () => edited(twoFiles(), (view, zip) => view.setUint32(zip.length - 22 + 16, zip.length - 10, true)), true],
    ['the first 30 bytes of a zip', () => twoFiles().subarray(0, 30), true],
    ['two entries sharing one local record', () => setCentral(twoFiles(), 'localOffset', () => 0, 1), true],
  ])('%s', async (_, craft, unzipRefuses) => {
    const zip = craft();
    await expect(open(zip)).rejects.toThrow(new Error('Not a valid zip archive'));
    if (unzipRefuses) expect(unzipAccepts(zip)).toBe(false);
  });
});

describe('entries refused at read', () => {
  const flipped = () => edited(storedFile(), (_, zip) => (zip[30 + 'a.txt'.length + 3] ^= 0x20));
  const damaged = (problem: string) => `Zip entry "a.txt" ${problem}`;
  it.each<[string, () => Uint8Array, string, boolean]>([
    ['a flipped byte of stored data', flipped, damaged('is damaged (CRC-32 mismatch).'), true],
    ['a stated size one beyond the data', () => setCentral(twoFiles(), 'size', (n) => n + 1), damaged('is damaged (size mismatch).'), false],
    ['a stated size one short of the data', () => setCentral(twoFiles(), 'size', (n) => n - 1), damaged('is damaged (size mismatch).'), false],
    ['deflated data cut short', () => setBoth(twoFiles(), 'compressedSize', (n) => n - 6), damaged('is damaged (unreadable data).'), true],
    ['a local header offset into the data', () => setCentral(twoFiles(), 'localOffset', () => 40), damaged('is damaged (unreadable data).'), true],
    ['the encryption flag', () => setCentral(twoFiles(), 'flags', (f) => f | 1), damaged('is encrypted, which is not supported.'), true],
    ['compression method 12', () => setBoth(twoFiles(), 'method', () => 12), damaged('uses compression method 12, which is not supported.'), true],
  ])('%s', async (_, craft, message, unzipRefuses) => {
    const zip = craft();
    const fs = await open(zip);
    expect((await fs.list([])).map((e) => e.name)).toContain('a.txt');
    await expect(fs.read(['a.txt'])).rejects.toThrow(new Error(message));
    if (unzipRefuses) expect(unzipAccepts(zip)).toBe(false);
  });

  it('a flush carries a damaged entry over as it is stored; one whose local header is not there stops it', async () => {
    const written: Uint8Array[] = [];
    const damaged = setCentral(twoFiles(), 'size', (n) => n + 1);
    const fs = await open(damaged, async (zip) => void written.push(zip));
    await fs.write(['new.txt'], new Blob(['new']));
    await fs.flush();
    expect(storedRecords(written[0]).slice(0, 2)).toEqual(storedRecords(damaged));

    const lost = await open(setCentral(twoFiles(), 'localOffset', () => 40), async (zip) => void written.push(zip));
    await lost.write(['new.txt'], new Blob(['new']));
    await expect(lost.flush()).rejects.toThrow('Zip entry "a.txt" is damaged (unreadable data).');
    expect(written).toHaveLength(1);
    expect(await (await lost.read(['b.txt'])).text()).toBe('bravo');
  });
});

describe('zips read whole', () => {
  // names of the same length as the ones wanted, patched in after the zip is made
  const memberNames = () =>
    patchBytes(
      patchBytes(makeZip({ 'xxproto__': 'P', 'Constructor/toString': ALPHA, 'hasOwnProperty': 'H' }, TIME), ascii('xxproto__'), ascii('__proto__')),
      ascii('Constructor'),
      ascii('constructor'),
    );

  it('reads entries named like object members, also after a rebuild', async () => {
    const zip = memberNames();
    expect(unzipAccepts(zip)).toBe(true);
    const written: Uint8Array[] = [];
    const fs = await open(zip, async (zip) => void written.push(zip));
    expect((await fs.list([])).map((e) => e.name)).toEqual(['__proto__', 'constructor', 'hasOwnProperty']);
    const texts = async () => Promise.all([['__proto__'], ['constructor', 'toString'], ['hasOwnProperty']].map(async (p) => (await fs.read(p)).text()));
    expect(await texts()).toEqual(['P', ALPHA, 'H']);
    await fs.write(['new.txt'], new Blob(['new']));
    await fs.flush();
    expect(methodsOf(written[0]).map(([name]) => name)).toEqual(['__proto__', 'constructor/toString', 'hasOwnProperty', 'new.txt']);
    expect(await texts()).toEqual(['P', ALPHA, 'H']);
  });

  it('reads a stored entry', async () => {
    const zip = storedFile();
    expect([methodsOf(zip), unzipAccepts(zip)]).toEqual([[['a.txt', 0]], true]);
    expect(await (await (await open(zip)).read(['a.txt'])).text()).toBe(ALPHA);
  });

  it('reads the figures of a zip64 extra field and the times of a zip64 archive', async () => {
    const zip = zip64WithExtra();
    expect(unzipAccepts(zip)).toBe(true);
    const fs = await open(zip);
    expect(await fs.list([])).toEqual([{ name: 'big.txt', isDir: false, size: ALPHA.length, mtime: TIME.getTime() }]);
    expect(await (await fs.read(['big.txt'])).text()).toBe(ALPHA);
  });

  // fflate writes the field into both headers; the page reads the central one
  it.each([
    ['a modification time', 1, [1_623_733_567], TIME, 1_623_733_567_000],
    ['a modification and an access time', 3, [1_623_733_567, 1_700_000_000], TIME, 1_623_733_567_000],
    ['an access time alone', 2, [1_700_000_000], TIME, TIME.getTime()],
    ['a time before 1970 (its top bit set)', 1, [0x8000_0000 + 5], TIME, TIME.getTime()],
    ['a time past 2038 beside a DOS time past 2038', 1, [Date.UTC(2040, 0, 1) / 1000], new Date(2040, 0, 1), Date.UTC(2040, 0, 1)],
    ['a field cut short', 1, [], TIME, TIME.getTime()],
  ])('reads the extended timestamp: %s', async (_, flags, seconds, dosTime, mtime) => {
    const field = new Uint8Array(1 + 4 * seconds.length);
    field[0] = flags;
    seconds.forEach((value, i) => new DataView(field.buffer).setUint32(1 + 4 * i, value, true));
    const zip = zipSync({ 'a.txt': [ascii('a'), { mtime: dosTime, extra: { 0x5455: field } }] });
    expect(unzipAccepts(zip)).toBe(true);
    expect((await (await open(zip)).list([]))[0]!.mtime).toBe(mtime);
  });

  it('reads MS-DOS times in local time; a month or day of 0 counts as the first', () => {
    expect(dosTime((41 << 9) | (5 << 5) | 6, (7 << 11) | (8 << 5) | 5)).toBe(TIME.getTime());
    expect(dosTime(0, 0)).toBe(new Date(1980, 0, 1).getTime());
  });
});
