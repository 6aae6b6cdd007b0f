// The file-operation engine over MemoryFs and a thin spy file system: conflict answers, keep-both
// names, moves by rename and by copy, cancels, progress counts, flushes, deletes and folder sizes.
import { describe, expect, it, vi } from 'vitest';
import { MemoryFs } from '../src/fs/memory_fs';
import type { FsPath, Vfs } from '../src/fs/vfs';
import { copyItems } from '../src/ops/copy_items';
import { deleteItems } from '../src/ops/delete_items';
import type { ConflictChoice, JobContext, JobProgress } from '../src/ops/job_context';
import { baseName, keepBothName, numberedName, wildcardRegex } from '../src/ops/names';
import { validName } from '../src/ops/valid_name';
import { folderBytes, walkTree } from '../src/ops/walk';
import { SpyVfs } from './support/spy_vfs';

async function put(vfs: Vfs, path: string, text: string, mtime = 1000): Promise<void> {
  const parts = path.split('/');
  await vfs.write(parts, new File([text], parts[parts.length - 1], { lastModified: mtime }));
}

async function content(vfs: Vfs, path: string): Promise<string | null> {
  const parts = path.split('/');
  return (await vfs.stat(parts)) ? (await vfs.read(parts)).text() : null;
}

async function names(vfs: Vfs, path: FsPath = []): Promise<string[]> {
  return (await vfs.list(path)).map((e) => e.name).sort();
}

// A context that answers every question with `answer`, records the progress, and cancels on request.
function jobContext(answer: ConflictChoice = 'overwrite', cancelWhen: () => boolean = () => false) {
  const asked: string[] = [];
  const reports: JobProgress[] = [];
  const ctx: JobContext = {
    cancelled: cancelWhen,
    progress: (p) => reports.push({ ...p }),
    conflict: async (name) => {
      asked.push(name);
      return answer;
    },
  };
  return { ctx, asked, reports };
}

describe('name helpers', () => {
  it.each([
    ['report.pdf', 1, false, 'report (1).pdf'],
    ['report (1).pdf', 2, false, 'report (2).pdf'],
    ['backup.tar.gz', 2, false, 'backup (2).tar.gz'],
    ['BACKUP.TAR.GZ', 1, false, 'BACKUP (1).TAR.GZ'],
    ['.profile', 1, false, '.profile (1)'],
    ['.tar.gz', 1, false, '.tar (1).gz'],
    ['a (3)', 4, false, 'a (4)'],
    ['a.verylongext13', 1, false, 'a.verylongext13 (1)'],
    ['notes.v 2', 1, false, 'notes.v 2 (1)'],
    ['photos.2024', 3, true, 'photos.2024 (3)'],
  ])('numberedName(%s, %s) is %s', (name, n, isDir, expected) => {
    expect(numberedName(name, n, isDir)).toBe(expected);
  });

  it('keepBothName takes the first free number and gives up after 99,999', async () => {
    const taken = new Set(['report (1).pdf']);
    expect(await keepBothName('report.pdf', async (c) => taken.has(c))).toBe('report (2).pdf');
    await expect(keepBothName('x', async () => true)).rejects.toThrow('No free name for "x"');
  });

  it.each([
    ['a.b.c', 'a.b'],
    ['.env', '.env'],
    ['readme', 'readme'],
  ])('baseName(%s) is %s', (name, base) => {
    expect(baseName(name)).toBe(base);
  });

  it.each([
    ['*.txt; *.MD', ['x.md', 'a.txt', 'A.TXT'], ['x.md.bak', 'txt']],
    ['', ['anything', '.hidden'], []],
    ['a?c', ['abc', 'aßc'], ['ac', 'abbc']],
    ['[1].txt', ['[1].txt'], ['1.txt', '[2].txt']],
    ['a+b(1)|c.$^{2}', ['a+b(1)|c.$^{2}'], ['aab(1)']],
    ['x.*, y*', ['x.1', 'yes'], ['xy']],
  ])('wildcardRegex(%j)', (pattern, matching, other) => {
    const regex = wildcardRegex(pattern);
    expect(matching.filter((n) => !regex.test(n))).toEqual([]);
    expect(other.filter((n) => regex.test(n))).toEqual([]);
  });

  // A desktop drive takes every name the core takes; a zip or the browser's storage no "\\" either.
  it.each([
    ['', 'Invalid name.', 'Invalid name.'],
    ['..', 'Invalid name.', 'Invalid name.'],
    ['a\0b', 'Invalid name.', 'Invalid name.'],
    ['a/b', 'Names cannot contain /.', 'Names cannot contain / or \\.'],
    ['back\\slash.txt', null, 'Names cannot contain / or \\.'],
    ['a:b*c?"<d>|.txt', null, null],
    ['notes.txt', null, null],
  ])('validName(%j) on a desktop drive and in a zip', (name, onDrive, inZip) => {
    expect([validName(name, {}), validName(name, { noBackslash: true })]).toEqual([onDrive, inZip]);
  });
});

describe('copyItems: answers to a taken name', () => {
  // Two files copied onto two existing ones; the source's time is 2000.
  const cases: [ConflictChoice, number, number, number, 'new' | 'old' | 'both'][] = [
    // answer, times asked, done, skipped, contents (for an older, an equal and a newer target)
    ['overwrite', 2, 2, 0, 'new'],
    ['skip', 2, 0, 2, 'old'],
    ['overwriteAll', 1, 2, 0, 'new'],
    ['skipAll', 1, 0, 2, 'old'],
    ['rename', 2, 2, 0, 'both'],
    ['renameAll', 1, 2, 0, 'both'],
  ];
  const targets = [
    ['older', 1000],
    ['equal', 2000],
    ['newer', 3000],
  ] as const;

  async function copyOnto(answer: ConflictChoice, existingTime: number) {
    const from = new MemoryFs();
    const to = new MemoryFs();
    for (const name of ['a.txt', 'b.txt']) {
      await put(from, `src/${name}`, `new ${name}`, 2000);
      await put(to, name, `old ${name}`, existingTime);
    }
    const job = jobContext(answer);
    const result = await copyItems({ vfs: from, path: ['src'] }, ['a.txt', 'b.txt'], { vfs: to, path: [] }, job.ctx);
    return { result, asked: job.asked.length, to };
  }

  for (const [answer, asked, done, skipped, kept] of cases) {
    for (const [label, time] of targets) {
      it(`${answer} over an ${label} target`, async () => {
        const run = await copyOnto(answer, time);
        expect([run.asked, run.result.done, run.result.skipped, run.result.errors]).toEqual([asked, done, skipped, []]);
        const expected =
          kept === 'new' ? ['a.txt', 'b.txt'].map((n) => [n, `new ${n}`]) :
          kept === 'old' ? ['a.txt', 'b.txt'].map((n) => [n, `old ${n}`]) :
          [['a (1).txt', 'new a.txt'], ['a.txt', 'old a.txt'], ['b (1).txt', 'new b.txt'], ['b.txt', 'old b.txt']];
        const listed = await names(run.to);
        expect(await Promise.all(listed.map(async (n) => [n, await content(run.to, n)]))).toEqual(expected);
      });
    }
  }

  it.each(targets)('older only, asked once, copies over an %s target only when the source is strictly later', async (label, time) => {
    const run = await copyOnto('older', time);
    const copies = label === 'older';
    expect([run.asked, run.result.done, run.result.skipped]).toEqual([1, copies ? 2 : 0, copies ? 0 : 2]);
    expect(await content(run.to, 'b.txt')).toBe(copies ? 'new b.txt' : 'old b.txt');
  });

  it.each(targets)('cancel, asked once, stops over an %s target and touches nothing', async (_label, time) => {
    const run = await copyOnto('cancel', time);
    expect([run.asked, run.result.done, run.result.cancelled, run.result.errors]).toEqual([1, 0, true, []]);
    expect([await content(run.to, 'a.txt'), await content(run.to, 'b.txt')]).toEqual(['old a.txt', 'old b.txt']);
  });

  it('keep both takes report (2).pdf when report (1).pdf exists', async () => {
    const from = new MemoryFs();
    const to = new MemoryFs();
    await put(from, 'report.pdf', 'new');
    await put(to, 'report.pdf', 'old');
    await put(to, 'report (1).pdf', 'older');
    const result = await copyItems({ vfs: from, path: [] }, ['report.pdf'], { vfs: to, path: [] }, jobContext('rename').ctx);
    expect(result.done).toBe(1);
    expect(await content(to, 'report (2).pdf')).toBe('new');
  });
});

describe('copyItems: folders, refusals and progress', () => {
  it('copies a tree in walk order under a new name and counts files only', async () => {
    const vfs = new MemoryFs();
    await put(vfs, 'a/z.txt', '12');
    await put(vfs, 'a/sub/y.txt', '345');
    await vfs.mkdir(['a', 'empty']);
    const job = jobContext();
    const result = await copyItems({ vfs, path: [] }, ['a'], { vfs, path: [] }, job.ctx, { rename: 'b' });
    expect(result).toEqual({ done: 2, skipped: 0, errors: [], cancelled: false });
    expect(job.reports.map((r) => r.file)).toEqual(['a', 'a/empty', 'a/sub', 'a/sub/y.txt', 'a/z.txt', 'a/z.txt']);
    expect(await content(vfs, 'b/sub/y.txt')).toBe('345');
    expect(await names(vfs, ['b'])).toEqual(['empty', 'sub', 'z.txt']);
  });

  it('refuses the same folder and a folder into itself, and reports a file or folder in the way', async () => {
    const vfs = new MemoryFs();
    await put(vfs, 'a/b/c.txt', 'x');
    await put(vfs, 'a/file', 'x');
    const same = await copyItems({ vfs, path: [] }, ['a'], { vfs, path: [] }, jobContext().ctx);
    expect(same.errors).toEqual(['Source and destination folders are identical.']);
    const inside = await copyItems({ vfs, path: [] }, ['a'], { vfs, path: ['a', 'b'] }, jobContext().ctx);
    expect(inside.errors).toEqual(['Cannot copy folder "a" into itself.']);
    const to = new MemoryFs();
    await put(to, 'a/b', 'a file where a folder goes');
    await to.mkdir(['a', 'file']);
    const blocked = await copyItems({ vfs, path: [] }, ['a'], { vfs: to, path: [] }, jobContext().ctx);
    expect(blocked.errors).toEqual([
      'a/b: "a/b" exists and is a file',
      'a/b/c.txt: "b" is a file, not a folder',
      'a/file: "a/file" exists and is a folder',
    ]);
  });

  it('uneven, oversized and missing progress counts still end at the total', async () => {
    const from = new MemoryFs();
    await put(from, 'one', 'x'.repeat(100));
    await put(from, 'two', 'x'.repeat(50));
    await put(from, 'three', 'x'.repeat(10));
    const counts: Record<string, number[]> = { one: [7, 13], two: [40, 40, 40], three: [] };
    const to = new SpyVfs('t', 'T', {
      write: async (path, _data, options) => {
        for (const n of counts[path[path.length - 1]]) options?.onProgress?.(n);
      },
    });
    const job = jobContext();
    await copyItems({ vfs: from, path: [] }, ['one', 'two', 'three'], { vfs: to, path: [] }, job.ctx);
    const bytes = job.reports.map((r) => r.bytesDone);
    expect(bytes.every((b, i) => i === 0 || b >= bytes[i - 1])).toBe(true);
    expect(bytes.some((b) => b > 160)).toBe(false);
    expect(job.reports.at(-1)).toMatchObject({ done: 3, total: 3, bytesDone: 160, bytesTotal: 160 });
  });

  it('a paused job holds the copy before its next item and goes on when resumed', async () => {
    const from = new MemoryFs();
    for (const name of ['a', 'b', 'c']) await put(from, name, name);
    const to = new MemoryFs();
    const job = jobContext();
    let paused = false;
    let resume = () => {};
    const ctx: JobContext = {
      ...job.ctx,
      progress: (p) => (paused ||= p.file === 'a'),
      wait: () => (paused ? new Promise<void>((resolve) => (resume = resolve)) : undefined),
    };
    const run = copyItems({ vfs: from, path: [] }, ['a', 'b', 'c'], { vfs: to, path: [] }, ctx);
    await vi.waitFor(async () => expect(await names(to, [])).toContain('a'));
    for (let turn = 0; turn < 5; turn++) await new Promise((resolve) => setTimeout(resolve, 0));
    expect(await names(to, [])).toEqual(['a']);
    paused = false;
    resume();
    expect((await run).done).toBe(3);
    expect(await names(to, [])).toEqual(['a', 'b', 'c']);
  });

  it('copies several files at once, at most eight, and a keep-both name waits for the copy that takes it', async () => {
    const from = new MemoryFs();
    for (let i = 0; i < 20; i++) await put(from, `f${i}`, String(i));
    await put(from, 'x.txt', 'new x');
    await put(from, 'x (1).txt', 'new x1');
    const target = new MemoryFs();
    await put(target, 'x.txt', 'old x');
    let running = 0;
    let most = 0;
    const slow = new SpyVfs('t', 'T', {
      write: async (path, data) => {
        most = Math.max(most, ++running);
        await new Promise((resolve) => setTimeout(resolve, 5));
        await target.write(path, data);
        running--;
      },
    });
    slow.stat = (path) => target.stat(path);
    const job = jobContext('rename');
    const names = ['x.txt', 'x (1).txt', ...Array.from({ length: 20 }, (_, i) => `f${i}`)];
    const result = await copyItems({ vfs: from, path: [] }, names, { vfs: slow, path: [] }, job.ctx);
    expect([result.done, result.errors, job.asked, most]).toEqual([22, [], ['x.txt', 'x (1).txt'], 8]);
    expect([await content(target, 'x.txt'), await content(target, 'x (1).txt'), await content(target, 'x (2).txt')]).toEqual(['old x', 'new x', 'new x1']);
    expect(job.reports.at(-1)).toMatchObject({ done: 22, total: 22 });
  });

  it('between desktop drives, where the core copies, keeps many more small files in flight', async () => {
    let running = 0;
    let most = 0;
    const copyWithin = async () => {
      most = Math.max(most, ++running);
      await new Promise((resolve) => setTimeout(resolve, 5));
      running--;
      return true;
    };
    const from = Object.assign(new SpyVfs('f', 'F', { copyWithin }), { native: true as const });
    const to = Object.assign(new SpyVfs('t', 'T'), { native: true as const });
    for (let i = 0; i < 40; i++) await put(from.inner, `f${i}`, String(i));
    const names = Array.from({ length: 40 }, (_, i) => `f${i}`);
    const result = await copyItems({ vfs: from, path: [] }, names, { vfs: to, path: [] }, jobContext().ctx);
    expect([result.done, most]).toEqual([40, 40]);
  });

  it('lets copyWithin copy when it can, else reads and writes', async () => {
    const from = new SpyVfs('f', 'F', { copyWithin: async (_from, target) => target.id === 'near' });
    const near = new SpyVfs('near', 'N');
    const far = new SpyVfs('far', 'R');
    await put(from.inner, 'x', 'abc');
    await copyItems({ vfs: from, path: [] }, ['x'], { vfs: near, path: [] }, jobContext().ctx);
    await copyItems({ vfs: from, path: [] }, ['x'], { vfs: far, path: [] }, jobContext().ctx);
    expect([from.count('copyWithin'), from.count('read'), near.count('write'), far.count('write')]).toEqual([2, 1, 0, 1]);
  });
});

describe('copyItems: moves', () => {
  it('a move to a free name on the same file system is exactly one rename', async () => {
    const vfs = new SpyVfs();
    await put(vfs.inner, 'src/big/a/b/c.txt', 'x');
    await vfs.inner.mkdir(['dst']);
    const result = await copyItems({ vfs, path: ['src'] }, ['big'], { vfs, path: ['dst'] }, jobContext().ctx, { move: true });
    expect(result).toEqual({ done: 1, skipped: 0, errors: [], cancelled: false });
    expect(vfs.calls).toEqual(['stat', 'rename']);
    expect(await content(vfs, 'dst/big/a/b/c.txt')).toBe('x');
  });

  it('when renaming fails, a skipped file deep in A keeps all of A while B moves', async () => {
    const vfs = new SpyVfs('spy', 'Spy', { rename: async () => false });
    await put(vfs.inner, 'src/A/x/deep.txt', 'new');
    await put(vfs.inner, 'src/A/other.txt', 'o');
    await put(vfs.inner, 'src/B/f.txt', 'f');
    await put(vfs.inner, 'dst/A/x/deep.txt', 'old');
    const result = await copyItems({ vfs, path: ['src'] }, ['A', 'B'], { vfs, path: ['dst'] }, jobContext('skip').ctx, { move: true });
    expect([result.done, result.skipped, result.errors]).toEqual([2, 1, []]);
    expect(vfs.count('rename')).toBe(1);
    expect(await names(vfs, ['src'])).toEqual(['A']);
    expect(await names(vfs, ['src', 'A'])).toEqual(['other.txt', 'x']);
    expect([await content(vfs, 'dst/A/other.txt'), await content(vfs, 'dst/A/x/deep.txt'), await content(vfs, 'dst/B/f.txt')]).toEqual(['o', 'old', 'f']);
  });

  it('a cancel after the first file of a move removes no source', async () => {
    const from = new MemoryFs();
    const to = new MemoryFs();
    await put(from, 'one', '1');
    await put(from, 'two', '2');
    let writes = 0;
    const spy = new SpyVfs('t', 'T', {
      write: async (path, data) => {
        writes++;
        await to.write(path, data);
      },
    });
    const result = await copyItems({ vfs: from, path: [] }, ['one', 'two'], { vfs: spy, path: [] }, jobContext('overwrite', () => writes >= 1).ctx, { move: true });
    expect([result.done, result.cancelled]).toEqual([1, true]);
    expect(await names(from)).toEqual(['one', 'two']);
  });

  it('a target whose flush fails keeps every source, and says so once', async () => {
    const from = new MemoryFs();
    await put(from, 'one', '1');
    await put(from, 'dir/two', '2');
    const to = new SpyVfs('zip', 'Z', { flush: () => Promise.reject(new Error('disk full')) });
    const result = await copyItems({ vfs: from, path: [] }, ['one', 'dir'], { vfs: to, path: [] }, jobContext().ctx, { move: true });
    expect([result.done, result.errors]).toEqual([2, ['Saving archive failed: disk full']]);
    expect(await names(from)).toEqual(['dir', 'one']);
    expect(to.count('flush')).toBe(1);
  });

  it('a move out of a flushing file system flushes the target before removing, then the source', async () => {
    const order: string[] = [];
    const from = new SpyVfs('zip', 'Z', { flush: async () => void order.push('source flush') });
    const to = new SpyVfs('dst', 'D', { flush: async () => void order.push('target flush') });
    await put(from.inner, 'x', '1');
    const remove = from.remove.bind(from);
    from.remove = async (path) => {
      order.push('remove');
      return remove(path);
    };
    const result = await copyItems({ vfs: from, path: [] }, ['x'], { vfs: to, path: [] }, jobContext().ctx, { move: true });
    expect([result.done, result.errors, order]).toEqual([1, [], ['target flush', 'remove', 'source flush']]);
  });

  it('a source that cannot be removed is named', async () => {
    const from = new SpyVfs('f', 'F', { remove: () => Promise.reject(new Error('Access denied')) });
    await put(from.inner, 'x', '1');
    const result = await copyItems({ vfs: from, path: [] }, ['x'], { vfs: new MemoryFs(), path: [] }, jobContext().ctx, { move: true });
    expect(result.errors).toEqual(['Cannot remove source "x": Access denied']);
  });
});

describe('walking, deleting and sizes', () => {
  it('walkTree visits a folder before its contents, sorted by name, and leaves out missing names', async () => {
    const vfs = new MemoryFs();
    await put(vfs, 'd/file10', 'x');
    await put(vfs, 'd/file9', 'xy');
    await put(vfs, 'top', 'abc');
    const items = await walkTree(vfs, [], ['missing', 'd', 'top'], { cancelled: () => false });
    expect(items.map((i) => [i.rel.join('/'), i.size])).toEqual([['d', 0], ['d/file9', 2], ['d/file10', 1], ['top', 3]]);
    await expect(walkTree(vfs, [], ['d'], { cancelled: () => true })).rejects.toMatchObject({ name: 'CancelError' });
  });

  it('walkTree lists sibling folders at once, and a failed listing fails the walk only when reached', async () => {
    const vfs = new MemoryFs();
    for (const folder of ['a', 'b', 'c']) await put(vfs, `top/${folder}/x`, 'x');
    let listing = 0;
    let most = 0;
    const slow = Object.assign(Object.create(vfs) as MemoryFs, {
      list: async (path: string[]) => {
        most = Math.max(most, ++listing);
        await new Promise((resolve) => setTimeout(resolve, 5));
        listing--;
        if (path.at(-1) === 'c') throw new Error('Access denied');
        return vfs.list(path);
      },
    });
    await expect(walkTree(slow, [], ['top'], { cancelled: () => false })).rejects.toThrow('Access denied');
    expect(most).toBe(3);
  });

  it('deleteItems removes each name, names each failure and honours a cancel', async () => {
    const vfs = new SpyVfs('s', 'S', { remove: async (path) => { if (path[0] === 'bad') throw new Error('Access denied'); } });
    const job = jobContext();
    const result = await deleteItems({ vfs, path: [] }, ['a', 'bad', 'c'], job.ctx);
    expect(result).toEqual({ done: 2, skipped: 0, errors: ['bad: Access denied'], cancelled: false });
    expect(job.reports.map((r) => [r.file, r.done, r.total])).toEqual([['a', 0, 3], ['bad', 1, 3], ['c', 1, 3]]);
    const cancelled = await deleteItems({ vfs, path: [] }, ['a'], jobContext('overwrite', () => true).ctx);
    expect([cancelled.done, cancelled.cancelled]).toEqual([0, true]);
  });

  it('folderBytes counts nested folders without du, stops adding when cancelled, and asks du where there is one', async () => {
    const vfs = new MemoryFs();
    await put(vfs, 'f/a', 'x'.repeat(10));
    await put(vfs, 'f/s/b', 'x'.repeat(5));
    await put(vfs, 'f/s/t/c', 'x'.repeat(1));
    expect(await folderBytes(vfs, ['f'])).toBe(16);
    let asked = 0;
    expect(await folderBytes(vfs, ['f'], () => ++asked > 3)).toBe(15);
    const withDu = new SpyVfs('d', 'D', { du: async () => ({ size: 42, files: 1, dirs: 0 }) });
    expect(await folderBytes(withDu, ['f'])).toBe(42);
  });
});
