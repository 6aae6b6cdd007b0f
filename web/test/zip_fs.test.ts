// ZipFs over zips made with fflate: how stored names become the tree, the times of entries, the
// messages, and write → flush → re-read with the methods the rebuild chooses.
import { unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { detachedHome, ZipFs } from '../src/fs/zip_fs';
import { errorText } from '../src/ui/errors';
import { madeOnHost, makeZip, markZip64, methodsOf, patchBytes, storedRecords } from './support/zip_fixtures';

const FIXTURE_TIME = new Date(2021, 4, 6, 7, 8, 10).getTime();
const latin1 = (text: string) => Uint8Array.from(text, (c) => c.charCodeAt(0));

async function open(zip: Uint8Array, writeBack = async (_: Uint8Array) => {}): Promise<ZipFs> {
  return ZipFs.open('drv-C:/home/t.zip', 't.zip', detachedHome(new Blob([zip as BlobPart]), writeBack));
}

async function names(fs: ZipFs, path: string[] = []): Promise<string[]> {
  return (await fs.list(path)).map((e) => (e.isDir ? e.name + '/' : e.name));
}

// A zip opened with a write-back that keeps what it is given.
async function openKeeping(zip: Uint8Array): Promise<{ fs: ZipFs; written: Uint8Array[] }> {
  const written: Uint8Array[] = [];
  const fs = await open(zip, async (zip) => void written.push(zip));
  return { fs, written };
}

describe('indexing', () => {
  it('splits stored names into folders, drops "..", ".", empty components, keeps backslashes', async () => {
    const zip = makeZip({
      'docs/readme.txt': 'read me',
      '../evil.txt': 'x',
      'a/../b.txt': 'x',
      './a/./b.txt': 'b',
      'x//y.txt': 'y',
      'win\\path.txt': 'w',
      'Ünïcode ✓.txt': 'u',
      'empty/': null,
    });
    const fs = await open(zip);
    expect(await names(fs)).toEqual(['docs/', 'a/', 'x/', 'win\\path.txt', 'Ünïcode ✓.txt', 'empty/']);
    expect(await names(fs, ['a'])).toEqual(['b.txt']);
    expect(await names(fs, ['x'])).toEqual(['y.txt']);
    expect(await (await fs.read(['a', 'b.txt'])).text()).toBe('b');
    const [docs] = await fs.list([]);
    expect(docs).toEqual({ name: 'docs', isDir: true, size: 0, mtime: 0 });
    expect(await fs.list(['docs'])).toEqual([{ name: 'readme.txt', isDir: false, size: 7, mtime: FIXTURE_TIME }]);
  });

  // A name without the UTF-8 flag is code page 437 from MS-DOS, OS/2 and Windows hosts (0, 6, 11, 14), else
  // Latin-1; 0x80-0x9F are where Windows-1252 (which browsers also answer for the label "latin1") differs.
  it.each([
    [3, 0xe9, 'é'],
    [3, 0x80, '\u0080'],
    [3, 0x9f, '\u009f'],
    [19, 0x82, '\u0082'],
    [0, 0x82, 'é'],
    [0, 0x9f, 'ƒ'],
    [6, 0x94, 'ö'],
    [11, 0xe1, 'ß'],
    [14, 0xff, '\u00a0'],
  ])('made on host %i, the byte %i of a name without the UTF-8 flag is %s; the entry keeps its time', async (host, byte, shown) => {
    const zip = madeOnHost(patchBytes(makeZip({ 'cafX.txt': 'latte' }), latin1('cafX.txt'), latin1(`caf${String.fromCharCode(byte)}.txt`)), host);
    const fs = await open(zip);
    expect(await fs.list([])).toEqual([{ name: `caf${shown}.txt`, isDir: false, size: 5, mtime: FIXTURE_TIME }]);
    expect(await (await fs.read([`caf${shown}.txt`])).text()).toBe('latte');
  });

  it('opens a zip64 archive with the times of its entries', async () => {
    const fs = await open(markZip64(makeZip({ 'a.txt': 'A', 'd/b.txt': 'B' })));
    expect(await fs.list([])).toEqual([
      { name: 'a.txt', isDir: false, size: 1, mtime: FIXTURE_TIME },
      { name: 'd', isDir: true, size: 0, mtime: 0 },
    ]);
    const read = await fs.read(['d', 'b.txt']);
    expect([await read.text(), read.name]).toEqual(['B', 'b.txt']);
  });

  it.each([
    ['stat of the root', (fs: ZipFs) => fs.stat([]), { name: '', isDir: true, size: 0, mtime: 0 }],
    ['stat of nothing', (fs: ZipFs) => fs.stat(['nope']), null],
  ])('%s', async (_, act, expected) => {
    expect(await act(await open(makeZip({ 'a/b.txt': 'b' })))).toEqual(expected);
  });

  it.each([
    ['list of a file', (fs: ZipFs) => fs.list(['a', 'b.txt']), 'Folder not found in archive'],
    ['list of nothing', (fs: ZipFs) => fs.list(['nope']), 'Folder not found in archive'],
    ['read of a folder', (fs: ZipFs) => fs.read(['a']), 'File not found in archive'],
    ['read of nothing', (fs: ZipFs) => fs.read(['nope']), 'File not found in archive'],
    ['write onto a folder', (fs: ZipFs) => fs.write(['a'], new Blob([])), '"a" is a folder'],
    ['write below a file', (fs: ZipFs) => fs.write(['a', 'b.txt', 'c'], new Blob([])), '"b.txt" is a file, not a folder'],
    ['mkdir onto a file', (fs: ZipFs) => fs.mkdir(['a', 'b.txt']), 'A file with this name exists'],
  ])('%s rejects with its text', async (_, act, message) => {
    const failure = await act(await open(makeZip({ 'a/b.txt': 'b' }))).then(
      () => null,
      (error: unknown) => error,
    );
    expect(errorText(failure)).toBe(message);
  });

  it.each([
    ['plain text', new TextEncoder().encode('not a zip at all, just some text that goes on for a while')],
    ['nothing', new Uint8Array(0)],
    ['a cut zip', makeZip({ 'a.txt': 'aaaa' }).subarray(0, 40)],
  ])('refuses %s as "Not a valid zip archive"', async (_, bytes) => {
    await expect(open(bytes)).rejects.toThrow(new Error('Not a valid zip archive'));
  });

  it('reports an entry of an unknown method by its name and method', async () => {
    const zip = makeZip({ 'a.txt': 'a'.repeat(200) });
    const view = new DataView(zip.buffer);
    for (let at = 0; at < zip.length - 4; at++) {
      const sig = view.getUint32(at, true);
      if (sig === 0x04034b50) view.setUint16(at + 8, 12, true);
      if (sig === 0x02014b50) view.setUint16(at + 10, 12, true);
    }
    await expect((await open(zip)).read(['a.txt'])).rejects.toThrow('Zip entry "a.txt" uses compression method 12, which is not supported.');
  });
});

describe('changes and flush', () => {
  const random = (n: number) => Uint8Array.from({ length: n }, (_, i) => (i * 7919 + (i >> 3) * 31) & 255);
  const text10k = 'All work and no play. '.repeat(466).slice(0, 10 * 1024);

  it('write → flush: every other entry kept as stored, those the tree does not show too; the new one after them', async () => {
    const zip = makeZip({ 'docs/photo.jpg': random(1024), 'docs/long.txt': text10k, '../gone.txt': 'gone', './a/./b.txt': 'b', 'dup.txt': 'one' });
    const { fs, written } = await openKeeping(zip);
    await fs.write(['notes.txt'], new File(['new notes'], 'notes.txt', { lastModified: FIXTURE_TIME + 60_000 }));
    expect(written).toHaveLength(0);
    await fs.flush();
    expect(written).toHaveLength(1);
    const before = storedRecords(zip);
    const after = storedRecords(written[0]);
    expect(after.slice(0, before.length)).toEqual(before);
    expect(after.map((r) => r.name)).toEqual(['docs/photo.jpg', 'docs/long.txt', '../gone.txt', './a/./b.txt', 'dup.txt', 'notes.txt']);
    expect(new TextDecoder().decode(unzipSync(written[0])['notes.txt'])).toBe('new notes');
    // the rewritten zip is indexed again and shows the same tree
    expect(await names(fs)).toEqual(['docs/', 'a/', 'dup.txt', 'notes.txt']);
    expect((await fs.stat(['notes.txt']))?.mtime).toBe(FIXTURE_TIME + 60_000);
    expect(await (await fs.read(['docs', 'long.txt'])).text()).toBe(text10k);
  });

  // The first entry's local header offset moved into a zip64 field after its name, as a writer does past 4 GiB.
  function withWideOffset(zip: Uint8Array): Uint8Array {
    const view = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
    const end = zip.length - 22;
    const start = view.getUint32(end + 16, true);
    const nameEnd = start + 46 + view.getUint16(start + 28, true);
    const field = new Uint8Array(12);
    new DataView(field.buffer).setUint16(0, 1, true);
    new DataView(field.buffer).setUint16(2, 8, true);
    new DataView(field.buffer).setBigUint64(4, BigInt(view.getUint32(start + 42, true)), true);
    const out = new Uint8Array([...zip.subarray(0, nameEnd), ...field, ...zip.subarray(nameEnd)]);
    const o = new DataView(out.buffer);
    o.setUint16(start + 30, 12, true);
    o.setUint32(start + 42, 0xffffffff, true);
    o.setUint32(end + 12 + 12, view.getUint32(end + 12, true) + 12, true);
    return out;
  }

  it('a moved entry keeps its data as stored; only its name changes, the UTF-8 flag with it, a zip64 offset too', async () => {
    const zip = makeZip({ 'docs/photo.jpg': random(4096), 'long.txt': text10k, 'keep.txt': 'k' });
    const { fs, written } = await openKeeping(zip);
    await fs.rename(['docs'], ['Ünïcode ✓']);
    await fs.rename(['long.txt'], ['l.txt']);
    await fs.flush();
    const [before, after] = [storedRecords(zip), storedRecords(written[0]!)];
    const dataOf = (record: { local: string; name: string }, nameBytes: number) => record.local.slice((30 + nameBytes) * 2);
    const utf8Name = (name: string) => String.fromCharCode(...new TextEncoder().encode(name));
    expect(after.map((r) => r.name)).toEqual(['keep.txt', 'l.txt', utf8Name('Ünïcode ✓/'), utf8Name('Ünïcode ✓/photo.jpg')]);
    expect(dataOf(after[1]!, 5)).toBe(dataOf(before[1]!, 8));
    expect(dataOf(after[3]!, after[3]!.name.length)).toBe(dataOf(before[0]!, 14));
    expect([after[1]!.flags & 0x800, after[3]!.flags & 0x800]).toEqual([0, 0x800]);
    expect(await (await fs.read(['Ünïcode ✓', 'photo.jpg'])).bytes()).toEqual(random(4096));

    const wide = await openKeeping(withWideOffset(makeZip({ 'a.txt': text10k, 'keep.txt': 'k' })));
    await wide.fs.rename(['a.txt'], ['a much longer name.txt']);
    await wide.fs.flush();
    const reopened = await open(wide.written[0]!);
    expect(await names(reopened)).toEqual(['keep.txt', 'a much longer name.txt']);
    expect(await (await reopened.read(['a much longer name.txt'])).text()).toBe(text10k);
  });

  it('a changed entry takes the place of every stored entry of its path; removing a path removes them all', async () => {
    const zip = patchBytes(makeZip({ 'd/x.txt': 'one', 'dXXx.txt': 'two', 'keep.txt': 'k', 'gone/a.txt': 'a' }), latin1('dXXx.txt'), latin1('d//x.txt'));
    const { fs, written } = await openKeeping(zip);
    expect(await names(fs, ['d'])).toEqual(['x.txt']);
    await fs.write(['d', 'x.txt'], new Blob(['new']));
    await fs.remove(['gone']);
    await fs.flush();
    expect(storedRecords(written[0]).map((r) => r.name)).toEqual(['d/x.txt', 'keep.txt']);
    expect(new TextDecoder().decode(unzipSync(written[0])['d/x.txt'])).toBe('new');
  });

  it('writes times outside 1980-2099, and unknown ones, as the time of the build', async () => {
    const { fs, written } = await openKeeping(makeZip({ 'keep.txt': 'k' }));
    await fs.write(['old.txt'], new File(['1979'], 'old.txt', { lastModified: new Date(1979, 11, 31, 12).getTime() }));
    await fs.mkdir(['implied', 'new']);
    const before = Date.now();
    await fs.flush();
    const after = Date.now();
    const rebuilt = await open(written[0]);
    for (const path of [['old.txt'], ['implied', 'new']]) {
      const mtime = (await rebuilt.stat(path))!.mtime;
      expect(mtime).toBeGreaterThanOrEqual(before - 2000);
      expect(mtime).toBeLessThanOrEqual(after);
    }
    expect((await rebuilt.stat(['keep.txt']))!.mtime).toBe(FIXTURE_TIME);
  });

  it('flush does nothing while clean; mkdir of an existing folder and remove of nothing change nothing', async () => {
    const { fs, written } = await openKeeping(makeZip({ 'a/b.txt': 'b' }));
    await fs.mkdir(['a']);
    await fs.mkdir([]);
    await fs.remove(['nope']);
    await fs.flush();
    expect(written).toHaveLength(0);
  });

  it('remove takes the whole subtree; mkdir makes missing parents', async () => {
    const { fs, written } = await openKeeping(makeZip({ 'a/b/c.txt': 'c', 'a/d.txt': 'd', 'e.txt': 'e' }));
    await fs.remove(['a', 'b']);
    await fs.mkdir(['x', 'y']);
    expect(await names(fs, ['a'])).toEqual(['d.txt']);
    await expect(fs.list(['a', 'b'])).rejects.toThrow('Folder not found in archive');
    await fs.flush();
    expect(methodsOf(written[0]).map(([name]) => name)).toEqual(['a/d.txt', 'e.txt', 'x/y/']);
  });

  it('a failed write-back leaves the zip as it was and shows it so; a later change is written', async () => {
    let fail = true;
    const written: Uint8Array[] = [];
    const fs = await open(makeZip({ 'a.txt': 'a' }), async (blob) => {
      if (fail) throw new Error('The disk is full');
      written.push(blob);
    });
    await fs.write(['b.txt'], new Blob(['b']));
    await expect(fs.flush()).rejects.toThrow('The disk is full');
    expect(await names(fs)).toEqual(['a.txt']);
    expect(await (await fs.read(['a.txt'])).text()).toBe('a');
    fail = false;
    await fs.write(['c.txt'], new Blob(['c']));
    await fs.flush();
    expect(Object.keys(unzipSync(written[0]))).toEqual(['a.txt', 'c.txt']);
  });

  it('a change made while a flush writes waits for it and is made to the zip as written; the next flush writes it', async () => {
    const written: Uint8Array[] = [];
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    const fs = await open(makeZip({ 'a.txt': 'a' }), async (zip) => {
      await held;
      written.push(zip);
    });
    await fs.write(['b.txt'], new Blob(['b']));
    const flushed = fs.flush();
    let late = false;
    const changed = fs.write(['late.txt'], new Blob(['late'])).then(() => (late = true));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(late).toBe(false);
    release();
    await Promise.all([flushed, changed]);
    expect(await names(fs)).toEqual(['a.txt', 'b.txt', 'late.txt']);
    await fs.flush();
    expect(written.map((zip) => Object.keys(unzipSync(zip)))).toEqual([
      ['a.txt', 'b.txt'],
      ['a.txt', 'b.txt', 'late.txt'],
    ]);
  });
});

describe('reading within the page\'s limits', () => {
  const MiB = 1024 * 1024;
  // 2 MiB of text, deflated to a few KiB
  const lines = () => '0123456789abcdef'.repeat(MiB / 8);

  it('a head read unpacks only the head; a whole read gives it all', async () => {
    const fs = await open(makeZip({ 'big.txt': lines(), 'small.txt': 'small' }));
    const head = await fs.readHead(['big.txt'], MiB + 1);
    expect(head.length).toBe(MiB + 1);
    expect(new TextDecoder().decode(head.subarray(0, 20))).toBe('0123456789abcdef0123');
    expect(new TextDecoder().decode(await fs.readHead(['small.txt'], MiB + 1))).toBe('small');
    expect((await fs.read(['big.txt'])).size).toBe(2 * MiB);
  });

  it('refuses an entry larger than the page holds before unpacking anything, in its own words', async () => {
    const zip = makeZip({ 'huge.bin': 'tiny' });
    const view = new DataView(zip.buffer);
    const central = view.getUint32(zip.length - 22 + 16, true);
    view.setUint32(central + 24, 0x50000000, true);
    const fs = await open(zip);
    const refusal = '"huge.bin" is too large for the page to hold (1\u00a0342\u00a0177\u00a0280 bytes, at most 1\u00a0073\u00a0741\u00a0824).';
    await expect(fs.read(['huge.bin'])).rejects.toThrow(new Error(refusal));
    await expect(fs.readHead(['huge.bin'], 2 * 1024 * MiB)).rejects.toThrow(new Error(refusal));
  });
});
