// packZip and unpackZips over MemoryFs: what the zip holds, progress, the question about a taken zip
// name, cancels, sub-folders, damaged zips and conflicts inside the unpacked trees; a move inside one zip.
// packZip onto a desktop drive over a fake core: the zip written while it is made.
import { deflateRawSync } from 'node:zlib';
import { unzipSync } from 'fflate';
import { afterEach, describe, expect, it } from 'vitest';
import { MemoryFs } from '../src/fs/memory_fs';
import { NativeFs } from '../src/fs/native_fs';
import { lastName, type Vfs } from '../src/fs/vfs';
import { crc32 } from '../src/fs/zip_crc';
import { openZipFile } from '../src/fs/zip_open';
import type { ConflictChoice, JobContext, JobProgress } from '../src/ops/job_context';
import { copyItems } from '../src/ops/copy_items';
import { packZip } from '../src/ops/pack_zip';
import { unpackZips } from '../src/ops/unpack_zips';
import { setBridge } from '../src/shell/bridge';
import { WRITE_PIECE_BYTES } from '../src/shell/core_limits';
import { FakeBridge, listingReply } from './support/fake_bridge';
import { bytesOf, makeZip, methodsOf, sameBytes, storedRecords } from './support/zip_fixtures';

const TIME = new Date(2022, 1, 3, 4, 5, 6).getTime();

async function tree(files: Record<string, string | Uint8Array>): Promise<MemoryFs> {
  const fs = new MemoryFs();
  for (const [path, content] of Object.entries(files)) {
    const parts = path.split('/');
    await fs.write(parts, new File([content as BlobPart], parts[parts.length - 1], { lastModified: TIME }));
  }
  return fs;
}

async function text(vfs: Vfs, path: string): Promise<string> {
  return (await vfs.read(path.split('/'))).text();
}

// Answers every question with `answer`; `stopAfter` reports cancel the job after that many reports.
function job(answer: ConflictChoice = 'overwrite', stopAfter = Infinity) {
  const asked: string[] = [];
  const reports: JobProgress[] = [];
  const ctx: JobContext = {
    cancelled: () => reports.length >= stopAfter,
    progress: (p) => reports.push({ ...p }),
    conflict: async (name) => (asked.push(name), answer),
  };
  return { ctx, asked, reports };
}

describe('packZip', () => {
  it('packs folders and files with their relative names, counts folders as done, reports bytes', async () => {
    const fs = await tree({ 'src/docs/a.txt': 'alpha', 'src/b.txt': 'bravo!', 'src/other.txt': 'not packed' });
    const { ctx, reports } = job();
    const result = await packZip({ vfs: fs, path: ['src'] }, ['docs', 'b.txt'], { vfs: fs, path: [] }, 'out.zip', ctx);
    expect(result).toEqual({ done: 3, skipped: 0, errors: [], cancelled: false });
    const zip = await bytesOf(await fs.read(['out.zip']));
    const files = unzipSync(zip);
    expect(Object.keys(files)).toEqual(['docs/', 'docs/a.txt', 'b.txt']);
    expect(new TextDecoder().decode(files['docs/a.txt'])).toBe('alpha');
    expect((await fs.stat(['out.zip']))!.mtime).toBeGreaterThan(TIME);
    const last = reports[reports.length - 1];
    expect([last.total, last.bytesDone, last.bytesTotal]).toEqual([3, 11, 11]);
  });

  it.each([
    ['cancel', { done: 0, skipped: 1, errors: [], cancelled: true }, 'old'],
    ['skip', { done: 0, skipped: 1, errors: [], cancelled: false }, 'old'],
    ['overwrite', { done: 1, skipped: 0, errors: [], cancelled: false }, 'zip'],
  ] as const)('a taken zip name answered "%s"', async (answer, expected, outcome) => {
    const fs = await tree({ 'a.txt': 'a', 'out.zip': 'old' });
    const { ctx, asked } = job(answer);
    expect(await packZip({ vfs: fs, path: [] }, ['a.txt'], { vfs: fs, path: [] }, 'out.zip', ctx)).toEqual(expected);
    expect(asked).toEqual(['out.zip']);
    expect((await text(fs, 'out.zip')) === 'old' ? 'old' : 'zip').toBe(outcome);
  });

  it('"Keep both" gives the zip a numbered name; overwrite asks nothing', async () => {
    const fs = await tree({ 'a.txt': 'a', 'out.zip': 'old', 'out (1).zip': 'old' });
    const keep = job('rename');
    await packZip({ vfs: fs, path: [] }, ['a.txt'], { vfs: fs, path: [] }, 'out.zip', keep.ctx);
    expect(Object.keys(unzipSync(await bytesOf(await fs.read(['out (2).zip']))))).toEqual(['a.txt']);
    const forced = job('skip');
    expect((await packZip({ vfs: fs, path: [] }, ['a.txt'], { vfs: fs, path: [] }, 'out.zip', forced.ctx, { overwrite: true })).done).toBe(1);
    expect(forced.asked).toEqual([]);
  });

  it('a cancel while building writes nothing', async () => {
    const fs = await tree({ 'a.txt': 'a', 'b.txt': 'b' });
    const result = await packZip({ vfs: fs, path: [] }, ['a.txt', 'b.txt'], { vfs: fs, path: [] }, 'out.zip', job('overwrite', 2).ctx);
    expect(result.cancelled).toBe(true);
    expect(await fs.stat(['out.zip'])).toBeNull();
  });
});

// A desktop drive over a fake core: files to read by pieces, and fs_write pieces gathered by tag into part
// files that the last piece puts in place (where the drive's files then read it); a piece's ranges of the file
// its write replaces go between its bytes, from that file as the write's first piece found it. `log` has each
// read and write (with the bytes the ranges kept) in the order the page sent them.
function desktop(files: Record<string, Uint8Array>) {
  const log: string[] = [];
  const parts = new Map<string, Uint8Array[]>();
  const bases = new Map<string, Uint8Array>();
  const written = new Map<string, Uint8Array>();
  // a file written takes the time its last piece names, as the core gives it
  const times = new Map<string, number>();
  // what another program does to a file right after it is written
  const hooks = { afterLast: (_name: string) => {} };
  const entry = (name: string) => ({ name, isDir: false, size: files[name]!.length, mtime: times.get(name) ?? TIME });
  const bridge = new FakeBridge({
    fs_stat: (args) => {
      const name = lastName((args as { path: string[] }).path);
      return name === '' ? { name, isDir: true, size: 0, mtime: 0 } : name in files ? entry(name) : null;
    },
    fs_list: () => listingReply(Object.keys(files).map(entry)),
    fs_abort_write: (args) => (log.push(`abort ${(args as { tag: string }).tag}`), parts.delete((args as { tag: string }).tag), null),
  });
  const invoke = bridge.invoke.bind(bridge);
  bridge.invoke = async <T,>(command: string, args?: unknown, options?: { headers?: Record<string, string> }): Promise<T> => {
    if (command === 'fs_read') {
      const { path, offset = 0, limit, deflate } = args as { path: string[]; offset?: number; limit: number | null; deflate?: number };
      const name = lastName(path);
      const bytes = files[name]!;
      if (deflate !== undefined) {
        log.push(`read deflated ${deflate}`);
        const header = new DataView(new ArrayBuffer(8));
        header.setUint32(0, crc32(bytes), true);
        header.setUint32(4, bytes.length, true);
        return new Uint8Array(Buffer.concat([new Uint8Array(header.buffer), deflateRawSync(bytes, { level: deflate })])) as T;
      }
      log.push(`read ${name} ${offset} ${limit}`);
      return bytes.slice(offset, limit === null ? undefined : offset + limit) as T;
    }
    if (command !== 'fs_write') return invoke<T>(command, args);
    type Range = [number, number, number];
    const header = JSON.parse(decodeURIComponent(options!.headers!['x-tbrx'])) as { path: string[]; tag: string; append: boolean; last: boolean; mtime: number; base?: { size: number }; ranges?: Range[] };
    const body = args as Uint8Array;
    const kept = (header.ranges ?? []).reduce((sum, [, , length]) => sum + length, 0);
    log.push(`write ${body.length}${kept ? ` keep ${kept}` : ''}${header.last ? ' last' : ''}`);
    if (header.base) bases.set(header.tag, files[lastName(header.path)]!);
    const pieces = header.append ? parts.get(header.tag)! : [];
    let at = 0;
    for (const [before, offset, length] of header.ranges ?? []) {
      pieces.push(body.slice(at, before), bases.get(header.tag)!.slice(offset, offset + length));
      at = before;
    }
    pieces.push(body.slice(at));
    parts.set(header.tag, pieces);
    if (header.last) {
      written.set(header.path.join('/'), joinedBytes(pieces));
      files[lastName(header.path)] = joinedBytes(pieces);
      times.set(lastName(header.path), header.mtime);
      hooks.afterLast(lastName(header.path));
    }
    return null as T;
  };
  return { bridge, log, written, times, hooks, vfs: new NativeFs('drv-C', 'C:', 'C') };
}

function joinedBytes(pieces: readonly Uint8Array[]): Uint8Array {
  const bytes = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
  pieces.reduce((at, piece) => (bytes.set(piece, at), at + piece.length), 0);
  return bytes;
}

describe('packZip onto a desktop drive', { timeout: 60_000 }, () => {
  afterEach(() => setBridge(undefined));

  // A photo is stored as it is: four pieces to read, the last one short.
  const photo = new Uint8Array(30 * 1024 * 1024 + 5);
  for (let i = 0; i < photo.length; i++) photo[i] = Math.imul(i, 2654435761) >>> 24;
  const notes = new TextEncoder().encode('a line of notes\n'.repeat(4096));

  it('writes the zip while it is made: a large file read in pieces, its data going down before the last piece is read', async () => {
    const drive = desktop({ 'photo.jpg': photo, 'notes.txt': notes });
    setBridge(drive.bridge);
    const result = await packZip({ vfs: drive.vfs, path: [] }, ['photo.jpg', 'notes.txt'], { vfs: drive.vfs, path: ['out'] }, 'p.zip', job().ctx, { overwrite: true });
    expect(result).toEqual({ done: 2, skipped: 0, errors: [], cancelled: false });
    const reads = drive.log.filter((line) => line.startsWith('read') && !line.startsWith('read deflated'));
    expect(reads.slice(0, 4)).toEqual(['read photo.jpg 0 8388608', 'read photo.jpg 8388608 8388608', 'read photo.jpg 16777216 8388608', 'read photo.jpg 25165824 8388608']);
    expect(drive.log.findIndex((line) => line.startsWith('write'))).toBeLessThan(drive.log.indexOf('read photo.jpg 25165824 8388608'));
    expect(drive.log.filter((line) => line.startsWith('write')).every((line) => Number(line.split(' ')[1]) <= WRITE_PIECE_BYTES)).toBe(true);
    const files = unzipSync(drive.written.get('out/p.zip')!);
    expect(sameBytes(files['photo.jpg'], photo) && sameBytes(files['notes.txt'], notes)).toBe(true);
    // the photo went down while it was read, its figures after its data; the notes whole
    const zip = drive.written.get('out/p.zip')!;
    expect(methodsOf(zip)).toEqual([['photo.jpg', 0], ['notes.txt', 8]]);
    // the small text came compressed from its reading
    expect(drive.log).toContain('read deflated 6');
    expect(storedRecords(zip).map((record) => record.flags & 8)).toEqual([8, 0]);
  });

  it('a cancel part-way sends no last piece and removes what went down', async () => {
    const drive = desktop({ 'photo.jpg': photo });
    setBridge(drive.bridge);
    const result = await packZip({ vfs: drive.vfs, path: [] }, ['photo.jpg'], { vfs: drive.vfs, path: [] }, 'p.zip', job('overwrite', 12).ctx, { overwrite: true });
    expect(result.cancelled).toBe(true);
    expect(drive.log.some((line) => line.startsWith('write'))).toBe(true);
    expect(drive.log.at(-1)).toMatch(/^abort /);
    expect(drive.written.size).toBe(0);
  });
});

describe('a zip on a desktop drive', { timeout: 60_000 }, () => {
  afterEach(() => setBridge(undefined));

  it('takes a large file copied into it piece by piece, only as the zip is written back, which goes down while it is made', async () => {
    // a photo, stored as it is: past a few MiB its data goes out while it is read
    const big = new Uint8Array(30 * 1024 * 1024 + 5);
    for (let i = 0; i < big.length; i++) big[i] = Math.imul(i, 2654435761) >>> 24;
    const drive = desktop({ 'box.zip': makeZip({ 'kept.txt': 'kept' }), 'big.jpg': big });
    setBridge(drive.bridge);
    const zip = await openZipFile(drive.vfs, ['box.zip']);
    const result = await copyItems({ vfs: drive.vfs, path: [] }, ['big.jpg'], { vfs: zip, path: [] }, job().ctx);
    expect(result).toEqual({ done: 1, skipped: 0, errors: [], cancelled: false });
    const reads = drive.log.filter((line) => line.startsWith('read big.jpg'));
    expect(reads).toEqual(['read big.jpg 0 8388608', 'read big.jpg 8388608 8388608', 'read big.jpg 16777216 8388608', 'read big.jpg 25165824 8388608']);
    expect(drive.log.findIndex((line) => line.startsWith('write'))).toBeLessThan(drive.log.indexOf('read big.jpg 25165824 8388608'));
    const files = unzipSync(drive.written.get('box.zip')!);
    expect(Object.keys(files)).toEqual(['kept.txt', 'big.jpg']);
    expect(sameBytes(files['big.jpg'], big)).toBe(true);
    expect(await (await zip.read(['kept.txt'])).text()).toBe('kept');
  });

  it('reads a zip of more than 64 MiB from its end and in pieces, never whole; written back, its kept entries stay where they lie', async () => {
    const photo = new Uint8Array(65 * 1024 * 1024);
    for (let i = 0; i < photo.length; i += 4096) photo[i] = i >>> 12;
    const drive = desktop({ 'huge.zip': makeZip({ 'photo.raw': photo, 'notes.txt': 'notes' }, undefined, 0) });
    setBridge(drive.bridge);
    const zip = await openZipFile(drive.vfs, ['huge.zip']);
    expect((await zip.list([])).map((entry) => entry.name)).toEqual(['photo.raw', 'notes.txt']);
    expect(await (await zip.read(['notes.txt'])).text()).toBe('notes');
    await zip.write(['new.txt'], new Blob(['new']));
    await zip.flush();
    const reads = drive.log.filter((line) => line.startsWith('read huge.zip')).map((line) => Number(line.split(' ')[3]));
    expect(reads.length).toBeGreaterThan(0);
    expect(Math.max(...reads)).toBeLessThanOrEqual(8 * 1024 * 1024);
    // the new entry and the directory went down; the old entries were kept in one range, never read; the last
    // piece only puts the zip in place
    const writes = drive.log.filter((line) => line.startsWith('write'));
    expect(writes).toHaveLength(2);
    expect(writes[0]).toMatch(/^write \d{3} keep \d+$/);
    expect(Number(writes[0]!.split(' ')[3])).toBeGreaterThan(photo.length);
    expect(writes[1]).toBe('write 0 last');
    expect(reads.reduce((sum, length) => sum + length, 0)).toBeLessThan(1024 * 1024);
    const files = unzipSync(drive.written.get('huge.zip')!);
    expect(Object.keys(files)).toEqual(['photo.raw', 'notes.txt', 'new.txt']);
    expect(sameBytes(files['photo.raw'], photo)).toBe(true);
    expect(await (await zip.read(['new.txt'])).text()).toBe('new');
  });

  it('indexes the zip it wrote from the records it wrote while the file is the one written, else reads it back', async () => {
    const drive = desktop({ 'huge.zip': makeZip({ 'photo.raw': new Uint8Array(65 * 1024 * 1024), 'notes.txt': 'notes' }, undefined, 0) });
    setBridge(drive.bridge);
    const zip = await openZipFile(drive.vfs, ['huge.zip']);
    const readsToAdd = async (name: string) => {
      const from = drive.log.length;
      await zip.write([name], new Blob([name]));
      await zip.flush();
      return drive.log.slice(from).filter((line) => line.startsWith('read huge.zip'));
    };
    // the kept entries' headers, read once; the new zip's directory is the one the page wrote
    expect(await readsToAdd('a.txt')).toHaveLength(2);
    expect(await readsToAdd('b.txt')).toEqual([]);
    // another time than the one written: another program's file, whose directory is read from it
    drive.hooks.afterLast = (name) => drive.times.set(name, TIME + 2000);
    expect((await readsToAdd('c.txt')).length).toBeGreaterThan(0);
    expect(Object.keys(unzipSync(drive.written.get('huge.zip')!))).toEqual(['photo.raw', 'notes.txt', 'a.txt', 'b.txt', 'c.txt']);
    expect(await Promise.all(['a.txt', 'c.txt'].map(async (name) => (await zip.read([name])).text()))).toEqual(['a.txt', 'c.txt']);
  });
});

describe('unpackZips', () => {
  async function zips(): Promise<MemoryFs> {
    return tree({
      'one.zip': makeZip({ 'docs/a.txt': 'A', 'b.txt': 'B' }),
      'two.zip': makeZip({ 'c.txt': 'C' }),
      'bad.zip': 'not a zip',
    });
  }

  it('unpacks into sub-folders named after each zip, and reports a damaged zip by its name', async () => {
    const fs = await zips();
    const target = new MemoryFs();
    const result = await unpackZips({ vfs: fs, path: [] }, ['one.zip', 'bad.zip', 'two.zip'], { vfs: target, path: [] }, true, job().ctx);
    expect(result).toEqual({ done: 3, skipped: 0, errors: ['bad.zip: Not a valid zip archive'], cancelled: false });
    expect(await text(target, 'one/docs/a.txt')).toBe('A');
    expect(await text(target, 'two/c.txt')).toBe('C');
  });

  it('unpacks into the folder itself; conflicts are asked by path and reported behind the zip name', async () => {
    const fs = await zips();
    const target = await tree({ 'docs/a.txt': 'old' });
    await target.mkdir(['c.txt']);
    const { ctx, asked } = job('skip');
    const result = await unpackZips({ vfs: fs, path: [] }, ['one.zip', 'two.zip'], { vfs: target, path: [] }, false, ctx);
    expect(asked).toEqual(['docs/a.txt']);
    expect(result).toEqual({ done: 1, skipped: 1, errors: ['two.zip: c.txt: "c.txt" exists and is a folder'], cancelled: false });
    expect([await text(target, 'docs/a.txt'), await text(target, 'b.txt')]).toEqual(['old', 'B']);
  });

  it('reports an entry whose CRC-32 does not match and writes nothing of it', async () => {
    const zip = makeZip({ 'bad.txt': 'stored bytes', 'good.txt': 'fine' }, undefined, 0);
    zip[30 + 'bad.txt'.length] ^= 1;
    const fs = await tree({ 'z.zip': zip });
    const target = new MemoryFs();
    const result = await unpackZips({ vfs: fs, path: [] }, ['z.zip'], { vfs: target, path: [] }, false, job().ctx);
    expect(result).toEqual({ done: 1, skipped: 0, errors: ['z.zip: bad.txt: Zip entry "bad.txt" is damaged (CRC-32 mismatch).'], cancelled: false });
    expect((await target.list([])).map((e) => e.name)).toEqual(['good.txt']);
  });

  it('stops at a cancel before the next zip', async () => {
    const fs = await zips();
    const target = new MemoryFs();
    const result = await unpackZips({ vfs: fs, path: [] }, ['two.zip', 'one.zip'], { vfs: target, path: [] }, false, job('overwrite', 2).ctx);
    expect(result.cancelled).toBe(true);
    expect((await target.list([])).map((e) => e.name)).toEqual(['c.txt']);
  });
});

describe('moves inside one zip', () => {
  it('a rename inside an opened zip saves the removal of the old name too', async () => {
    const drive = await tree({ 'z.zip': makeZip({ 'old.txt': 'content', 'keep.txt': 'k' }) });
    const zip = await openZipFile(drive, ['z.zip']);
    const here = { vfs: zip, path: [] };
    const result = await copyItems(here, ['old.txt'], here, job().ctx, { move: true, rename: 'new.txt' });
    expect(result).toEqual({ done: 1, skipped: 0, errors: [], cancelled: false });
    expect(Object.keys(unzipSync(await bytesOf(await drive.read(['z.zip']))))).toEqual(['keep.txt', 'new.txt']);
  });
});

describe('opening a zip', () => {
  it('takes the bytes of a file system that has them, without a File between, at an offset in their buffer', async () => {
    const drive = await tree({ 'z.zip': makeZip({ 'a.txt': 'alpha' }) });
    const stored = new Uint8Array(await bytesOf(await drive.read(['z.zip'])));
    // The window's replies are views one byte into their buffer.
    const framed = new Uint8Array(stored.length + 1);
    framed.set(stored, 1);
    let files = 0;
    const host = Object.assign(Object.create(drive) as MemoryFs, {
      read: (path: string[]) => (files++, drive.read(path)),
      readBytes: async () => framed.subarray(1),
    });
    const zip = await openZipFile(host, ['z.zip']);
    expect((await zip.list([])).map((entry) => entry.name)).toEqual(['a.txt']);
    expect(await text(zip, 'a.txt')).toBe('alpha');
    expect(files).toBe(0);
  });
});
