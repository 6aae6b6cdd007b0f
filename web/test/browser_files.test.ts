// Files in the browser's private storage: a new one grows under a temporary name in its page's own folder of
// `.tbrx-writing`, a name no file or folder of the user's may take there; a write refused for lack of room says
// the storage is full; and what a page left is removed at the next start only where that page is gone (its Web
// Lock is free), and only what the program made: the page's temporaries, never another page's, never a swap file
// whose file a page is writing, never anything else that lies there.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { BrowserFs } from '../src/fs/browser_fs';
import { writeFailure } from '../src/fs/browser_files';
import { pageName } from '../src/fs/page_locks';
import { CoreFailure } from '../src/shell/core_failure';
import { FakeDirectoryHandle, FakeFileHandle, FakeLocks, type FakeTree } from './support/fake_opfs';

const locks = new FakeLocks();
let root: FakeDirectoryHandle;

beforeAll(() => {
  vi.stubGlobal('navigator', { locks });
  vi.stubGlobal('FileSystemFileHandle', FakeFileHandle);
});

beforeEach(() => {
  FakeFileHandle.written = [];
  FakeFileHandle.room = Infinity;
});

afterEach(() => {
  FakeFileHandle.room = Infinity;
});

function sandbox(tree: FakeTree): BrowserFs {
  root = FakeDirectoryHandle.of(tree);
  return new BrowserFs('sandbox', 'C: Sandbox', root as unknown as FileSystemDirectoryHandle, true);
}

const kindOf = (error: unknown) => (error instanceof CoreFailure ? error.kind : (error as DOMException).name);

describe('a failed write into browser storage', () => {
  it.each([
    ['refused for lack of room', new DOMException('over quota', 'QuotaExceededError'), 'storageFull'],
    ['of a source the browser cannot read', new DOMException('unreadable', 'NotReadableError'), 'NotReadableError'],
    ['for another reason', new DOMException('gone', 'NotFoundError'), 'NotFoundError'],
  ])('%s', (_, error, told) => {
    const failure = writeFailure(error);
    expect(kindOf(failure)).toBe(told);
    if (!(failure instanceof CoreFailure)) expect(failure).toBe(error);
  });

  // A piece the browser finds no room for while it takes it in fails now and then as a Blob it could not read or a
  // pipe it could not fill: each piece's room is taken first, which fails for lack of room alone.
  it('takes each piece\'s room before it writes the piece, and says a write without room is the storage being full', async () => {
    const fs = sandbox({ docs: {} });
    await fs.write(['docs', 'a.txt'], new Blob(['alpha']));
    expect(FakeFileHandle.written.map((piece) => (piece instanceof Blob ? 'piece' : piece))).toEqual([{ truncate: 5 }, 'piece']);
    FakeFileHandle.written = [];
    FakeFileHandle.room = 3;
    expect(kindOf(await fs.write(['docs', 'b.txt'], new Blob(['beta'])).catch((error: unknown) => error))).toBe('storageFull');
    expect(FakeFileHandle.written).toEqual([{ truncate: 4 }]);
  });
});

describe('new files in the private storage', () => {
  it('grow in the page\'s own folder and take their name whole; a failed one leaves nothing, and takes no file of its temporary name', async () => {
    // the user's files of the names the page's temporaries take
    const theirs = Object.fromEntries(Array.from({ length: 20 }, (_, i) => [`w${i + 1}`, 'the user\'s']));
    const fs = sandbox({ docs: { ...theirs } });
    await fs.write(['docs', 'new.txt'], new Blob(['new']));
    FakeFileHandle.room = 0;
    await expect(fs.write(['docs', 'full.txt'], new Blob(['full']))).rejects.toThrow();
    expect(root.tree()).toEqual({ '.tbrx-writing': { [pageName]: {} }, docs: { 'new.txt': 'new', ...theirs } });
    expect(await fs.list([])).toEqual([{ name: 'docs', isDir: true, size: 0, mtime: 0 }]);
  });

  it('refuses ".tbrx-writing" at the top, as a folder made, a file written or a rename\'s target; below the top it is a name like any', async () => {
    const fs = sandbox({ docs: { 'a.txt': 'a' } });
    const refusal = async (work: Promise<unknown>) => kindOf(await work.then(() => null, (error: unknown) => error));
    expect(await refusal(fs.mkdir(['.tbrx-writing']))).toBe('reservedFolder');
    expect(await refusal(fs.mkdir(['.tbrx-writing', 'photos']))).toBe('reservedFolder');
    expect(await refusal(fs.write(['.tbrx-writing'], new Blob(['x'])))).toBe('reservedFolder');
    expect(await refusal(fs.write(['.tbrx-writing', 'x.txt'], new Blob(['x'])))).toBe('reservedFolder');
    expect(await fs.rename(['docs', 'a.txt'], ['.tbrx-writing'])).toBe(false);
    expect(await fs.stat(['.tbrx-writing'])).toBeNull();
    await fs.mkdir(['docs', '.tbrx-writing']);
    expect(root.tree()).toEqual({ docs: { '.tbrx-writing': {}, 'a.txt': 'a' } });
  });
});

describe('the clean-up at the next start', () => {
  const page = (letter: string) => letter.repeat(16);

  it('removes the temporaries of a page that is gone, and its folder once empty; nothing of a page alive, nor anything it did not make', async () => {
    const release = locks.hold(`tolbrenix-page:${page('b')}`);
    const fs = sandbox({
      '.tbrx-writing': {
        [page('a')]: { w1: 'left', w22: 'left' },
        [page('b')]: { w1: 'being written' },
        [page('c')]: { w1: 'left', 'photo.jpg': 'the user\'s', sub: { w2: 'the user\'s' } },
        photos: { w1: 'the user\'s' },
      },
    });
    await fs.removeLeftovers();
    await fs.write(['new.txt'], new Blob(['mine']));
    await fs.removeLeftovers();
    release();
    expect(root.tree()).toEqual({
      '.tbrx-writing': {
        [pageName]: {},
        [page('b')]: { w1: 'being written' },
        [page('c')]: { 'photo.jpg': 'the user\'s', sub: { w2: 'the user\'s' } },
        photos: { w1: 'the user\'s' },
      },
      'new.txt': 'mine',
    });
  });

  it('hides the browser\'s swap files and removes those whose file no page is writing', async () => {
    const release = locks.hold('tolbrenix-write:sandbox:docs/busy.txt');
    const fs = sandbox({ docs: { 'busy.txt': 'b', 'busy.txt.crswap': 'swap', 'idle.txt': 'i', 'idle.txt.crswap': 'swap', 'alone.crswap': 'mine' } });
    expect((await fs.list(['docs'])).map((entry) => entry.name)).toEqual(['busy.txt', 'idle.txt', 'alone.crswap']);
    await vi.waitFor(() => expect(Object.keys(root.tree().docs as FakeTree)).toEqual(['alone.crswap', 'busy.txt', 'busy.txt.crswap', 'idle.txt']));
    release();
  });
});
