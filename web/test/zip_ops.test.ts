// packZip and unpackZips over MemoryFs: what the zip holds, progress, the question about a taken zip
// name, cancels, sub-folders, damaged zips and conflicts inside the unpacked trees; a move inside one zip.
import { unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { MemoryFs } from '../src/fs/memory_fs';
import type { Vfs } from '../src/fs/vfs';
import { openZipFile } from '../src/fs/zip_open';
import type { ConflictChoice, JobContext, JobProgress } from '../src/ops/job_context';
import { copyItems } from '../src/ops/copy_items';
import { packZip } from '../src/ops/pack_zip';
import { unpackZips } from '../src/ops/unpack_zips';
import { bytesOf, makeZip } from './support/zip_fixtures';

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
