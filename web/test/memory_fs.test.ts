// MemoryFs: the tree, its messages, rename of files and whole folders, and keeping taken names.
import { describe, expect, it } from 'vitest';
import { MemoryFs } from '../src/fs/memory_fs';
import { detachedHome, ZipFs } from '../src/fs/zip_fs';
import { TargetExistsError, type Vfs } from '../src/fs/vfs';
import { errorText } from '../src/ui/errors';
import { makeZip } from './support/zip_fixtures';

describe('MemoryFs', () => {
  it('writes create parents, replace files, keep the Blob, and list in insertion order', async () => {
    const fs = new MemoryFs();
    expect(await fs.stat([])).toEqual({ name: '', isDir: true, size: 0, mtime: 0 });
    const blob = new File(['hello'], 'b.txt', { lastModified: 1234 });
    await fs.write(['a', 'b.txt'], blob);
    await fs.write(['a', 'c.txt'], new Blob(['x']));
    expect((await fs.stat(['a']))?.isDir).toBe(true);
    expect((await fs.list(['a'])).map((e) => [e.name, e.size, e.mtime === 1234])).toEqual([['b.txt', 5, true], ['c.txt', 1, false]]);
    await fs.write(['a', 'b.txt'], new Blob(['replaced!']));
    const read = await fs.read(['a', 'b.txt']);
    expect([read.name, await read.text()]).toEqual(['b.txt', 'replaced!']);
    expect((await fs.list(['a'])).map((e) => e.name)).toEqual(['b.txt', 'c.txt']);
  });

  it.each([
    ['write onto a folder', (fs: MemoryFs) => fs.write(['a'], new Blob([])), '"a" is a folder'],
    ['mkdir through a file', (fs: MemoryFs) => fs.mkdir(['a', 'b.txt', 'y']), '"b.txt" is a file, not a folder'],
    ['list of a file', (fs: MemoryFs) => fs.list(['a', 'b.txt']), 'Folder not found'],
    ['list of nothing', (fs: MemoryFs) => fs.list(['nope']), 'Folder not found'],
    ['read of a folder', (fs: MemoryFs) => fs.read(['a']), 'File not found'],
    ['read of nothing', (fs: MemoryFs) => fs.read(['a', 'nope']), 'File not found'],
  ])('%s rejects with its text', async (_, act, message) => {
    const fs = new MemoryFs();
    await fs.write(['a', 'b.txt'], new Blob(['x']));
    const failure = await act(fs).then(
      () => null,
      (error: unknown) => error,
    );
    expect(errorText(failure)).toBe(message);
  });

  it('renames a folder with its subtree, replaces the target, and answers false for a missing source', async () => {
    const fs = new MemoryFs();
    await fs.write(['src', 'deep', 'f.txt'], new Blob(['deep']));
    await fs.write(['dst', 'old'], new Blob(['old']));
    expect(await fs.rename(['src'], ['dst', 'old'])).toBe(true);
    expect(await (await fs.read(['dst', 'old', 'deep', 'f.txt'])).text()).toBe('deep');
    expect(await fs.stat(['src'])).toBeNull();
    expect(await fs.rename(['gone'], ['x'])).toBe(false);
    expect(await fs.rename(['gone', 'x'], ['y'])).toBe(false);
    expect(await fs.rename(['dst', 'old', 'deep', 'f.txt'], ['new', 'place', 'g.txt'])).toBe(true);
    expect((await fs.list(['new', 'place'])).map((e) => e.name)).toEqual(['g.txt']);
  });

  it('removes trees and ignores missing paths', async () => {
    const fs = new MemoryFs('sandbox', 'C: Sandbox (memory)');
    await fs.write(['a', 'b', 'c'], new Blob(['x']));
    await fs.remove(['a', 'missing', 'deeper']);
    await fs.remove(['a']);
    expect(await fs.list([])).toEqual([]);
    expect([fs.id, fs.label]).toEqual(['sandbox', 'C: Sandbox (memory)']);
  });
});

const PAGE_FILE_SYSTEMS: [string, () => Promise<Vfs>][] = [
  ['MemoryFs', async () => new MemoryFs()],
  ['ZipFs', async () => ZipFs.open('z', 'z.zip', detachedHome(new Blob([makeZip({}) as BlobPart])))],
];

// The page's own file systems keep a taken name when asked: a write rejects with the entry there and
// changes nothing; a rename answers false.
describe.each(PAGE_FILE_SYSTEMS)('%s keeping taken names', (_, make: () => Promise<Vfs>) => {
  it('a write with noReplace never replaces a file or a folder and names what is there', async () => {
    const fs = await make();
    await fs.write(['a', 'old.txt'], new File(['old'], 'old.txt', { lastModified: 5000 }));
    await fs.mkdir(['a', 'sub']);
    const refused = async (name: string) => {
      const error = await fs.write(['a', name], new Blob(['new']), { noReplace: true }).catch((e: unknown) => e);
      return error instanceof TargetExistsError ? [error.existing.name, error.existing.isDir, error.existing.size] : error;
    };
    expect([await refused('old.txt'), await refused('sub')]).toEqual([['old.txt', false, 3], ['sub', true, 0]]);
    await fs.write(['a', 'free.txt'], new Blob(['new']), { noReplace: true });
    expect([await (await fs.read(['a', 'old.txt'])).text(), await (await fs.read(['a', 'free.txt'])).text()]).toEqual(['old', 'new']);
    if (fs.rename) {
      expect(await fs.rename(['a', 'free.txt'], ['a', 'old.txt'], { noReplace: true })).toBe(false);
      expect(await fs.rename(['a', 'free.txt'], ['a', 'moved.txt'], { noReplace: true })).toBe(true);
    }
  });
});

// rmdir's removal: only an empty folder goes; a folder with something in it and a file stay, each with its kind.
describe.each(PAGE_FILE_SYSTEMS)('%s removing only an empty folder', (_, make: () => Promise<Vfs>) => {
  it('removes the empty folder and refuses the others', async () => {
    const fs = await make();
    await fs.write(['full', 'kept.txt'], new Blob(['kept']));
    await fs.write(['file.txt'], new Blob(['file']));
    await fs.mkdir(['empty']);
    const refusal = (path: string[]) => fs.remove(path, { emptyFolder: true }).then(() => null, (error: unknown) => (error as { kind?: string }).kind);
    expect([await refusal(['full']), await refusal(['file.txt']), await refusal(['none']), await refusal(['empty'])]).toEqual(['notEmpty', 'notFound', 'notFound', null]);
    expect((await fs.list([])).map((entry) => entry.name).sort()).toEqual(['file.txt', 'full']);
    expect(await (await fs.read(['full', 'kept.txt'])).text()).toBe('kept');
  });
});
