// Writes of bytes, not a Blob, through the page's file systems that live in memory: byte-exact, at an offset
// in their buffer, stamped with the current time, and a snapshot that a later change of the array leaves alone.
import { describe, expect, it } from 'vitest';
import { MemoryFs } from '../src/fs/memory_fs';
import type { Vfs } from '../src/fs/vfs';
import { detachedHome, ZipFs } from '../src/fs/zip_fs';
import { makeZip, sameBytes } from './support/zip_fixtures';

async function contentOf(vfs: Vfs, path: string[]): Promise<Uint8Array> {
  return new Uint8Array(await (await vfs.read(path)).arrayBuffer());
}

describe('a write of bytes', () => {
  it.each([
    ['memory', async (): Promise<Vfs> => new MemoryFs()],
    ['a zip', async (): Promise<Vfs> => ZipFs.open('t', 't.zip', detachedHome(new Blob([makeZip({ 'a.txt': 'a' }) as BlobPart])))],
  ])('in %s reads back byte-exact as written, stamped now', async (_, made) => {
    const vfs = await made();
    const buffer = Uint8Array.from({ length: 300_000 }, (_, i) => (i * 31 + 7) & 255);
    const view = buffer.subarray(5, 299_990);
    const expected = view.slice();
    const before = Date.now();
    await vfs.write(['d', 'f.bin'], view);
    buffer.fill(0);
    expect(sameBytes(await contentOf(vfs, ['d', 'f.bin']), expected)).toBe(true);
    expect((await vfs.stat(['d', 'f.bin']))?.mtime).toBeGreaterThanOrEqual(before);
  });

});
