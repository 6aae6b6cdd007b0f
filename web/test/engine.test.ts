// The file-operation engine over MemoryFs and a thin spy file system: conflict answers, keep-both
// names, moves by rename and by copy, cancels, progress counts, flushes, deletes and folder sizes.
import { unzipSync } from 'fflate';
import { describe, expect, it, vi } from 'vitest';
import { MemoryFs } from '../src/fs/memory_fs';
import type { FsEntry, FsPath, Vfs, WriteOptions } from '../src/fs/vfs';
import { copyItems } from '../src/ops/copy_items';
import { deleteItems } from '../src/ops/delete_items';
import { packZip } from '../src/ops/pack_zip';
import type { ConflictChoice, JobContext, JobProgress } from '../src/ops/job_context';
import { baseName, keepBothName, numberedName, wildcardRegex } from '../src/fs/names';
import { validName } from '../src/fs/valid_name';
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

  it('refuses the same folder and a folder into itself, and reports a file or folder in the way once, not what lies below it', async () => {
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
      write: async (path, data, options) => {
        most = Math.max(most, ++running);
        await new Promise((resolve) => setTimeout(resolve, 5));
        running--;
        await target.write(path, data, options);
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

  // A File costs the browser a trip through its blob store each way, which many small files feel.
  it('takes the bytes of a source that gives them, without a File, and the copy keeps the file time', async () => {
    const from = new SpyVfs('f', 'F');
    await put(from.inner, 'x.txt', 'abc', 1_600_000_000_000);
    const readBytes = vi.fn(async (path: FsPath) => new Uint8Array(await (await from.inner.read(path)).arrayBuffer()));
    const source = Object.assign(from, { readBytes });
    const to = new MemoryFs();
    await copyItems({ vfs: source, path: [] }, ['x.txt'], { vfs: to, path: [] }, jobContext().ctx);
    expect([readBytes.mock.calls.length, from.count('read'), await content(to, 'x.txt')]).toEqual([1, 0, 'abc']);
    expect((await to.stat(['x.txt']))!.mtime).toBe(1_600_000_000_000);
  });
});

describe('copyItems: taken names met by files copied side by side', () => {
  // Desktop drives on both sides: the core's copy is played by a MemoryFs write that keeps taken names,
  // after a delay that makes later files end before earlier ones.
  function desktopPair(delay: (name: string) => number) {
    const target = new MemoryFs();
    let running = 0;
    let most = 0;
    const copyWithin = async (path: FsPath, _to: Vfs, toPath: FsPath, options?: WriteOptions) => {
      most = Math.max(most, ++running);
      await new Promise((resolve) => setTimeout(resolve, delay(toPath[toPath.length - 1])));
      running--;
      await target.write(toPath, await from.inner.read(path), options);
      return true;
    };
    const from = Object.assign(new SpyVfs('f', 'F', { copyWithin }), { native: true as const });
    const to = Object.assign(new SpyVfs('t', 'T'), { native: true as const });
    to.stat = (path) => target.stat(path);
    to.mkdir = (path) => target.mkdir(path);
    return { from, to, target, most: () => most };
  }

  it('into an existing folder, files run side by side and taken names are asked in walk order', async () => {
    const pair = desktopPair((name) => (name === 'f05' ? 30 : name === 'f20' ? 1 : 5));
    const names = Array.from({ length: 30 }, (_, i) => `f${String(i).padStart(2, '0')}`);
    for (const name of names) await put(pair.from.inner, `dir/${name}`, `new ${name}`, 2000);
    for (const name of ['f05', 'f20', 'f27']) await put(pair.target, `dir/${name}`, `old ${name}`, 1000);
    const job = jobContext('skip');
    const result = await copyItems({ vfs: pair.from, path: [] }, ['dir'], { vfs: pair.to, path: [] }, job.ctx);
    expect([result.done, result.skipped, result.errors, job.asked]).toEqual([27, 3, [], ['dir/f05', 'dir/f20', 'dir/f27']]);
    expect(pair.most()).toBeGreaterThan(20);
    expect(await content(pair.target, 'dir/f20')).toBe('old f20');
    expect(await content(pair.target, 'dir/f21')).toBe('new f21');
    expect(job.reports.at(-1)).toMatchObject({ done: 31, total: 31, bytesDone: 30 * 7, bytesTotal: 30 * 7 });
  });

  it('a sticky answer decides every later taken name without asking, whatever order the copies end in', async () => {
    for (const [answer, kept] of [['skipAll', 'old'], ['overwriteAll', 'new'], ['older', 'new'], ['renameAll', 'old']] as const) {
      const pair = desktopPair((name) => (name.startsWith('a') ? 20 : 1));
      for (const name of ['a', 'b', 'c', 'd']) {
        await put(pair.from.inner, name, `new ${name}`, 2000);
        await put(pair.target, name, `old ${name}`, 1000);
      }
      const job = jobContext(answer);
      const result = await copyItems({ vfs: pair.from, path: [] }, ['a', 'b', 'c', 'd'], { vfs: pair.to, path: [] }, job.ctx);
      expect([job.asked, result.errors], answer).toEqual([['a'], []]);
      expect(await content(pair.target, 'd'), answer).toBe(`${kept} d`);
      if (answer === 'renameAll') expect(await content(pair.target, 'd (1)')).toBe('new d');
    }
  });

  it('a file made in the target after the walk started is never replaced without its question', async () => {
    for (const target of [new MemoryFs(), Object.assign(new MemoryFs(), { native: true as const })]) {
      const from = new MemoryFs();
      await put(from, 'src/a', 'new a');
      await put(from, 'src/b', 'new b');
      // Another program writes b the moment a is written, after the walk found no b.
      const to = new SpyVfs('t', 'T', {
        write: async (path, data, options) => {
          if (path[path.length - 1] === 'a') await target.write(['src', 'b'], new File(['theirs'], 'b'));
          await target.write(path, data, options);
        },
      });
      to.stat = (path) => target.stat(path);
      to.mkdir = (path) => target.mkdir(path);
      const job = jobContext('skip');
      const result = await copyItems({ vfs: from, path: [] }, ['src'], { vfs: to, path: [] }, job.ctx);
      expect([result.done, result.skipped, job.asked]).toEqual([1, 1, ['src/b']]);
      expect([await content(target, 'src/a'), await content(target, 'src/b')]).toEqual(['new a', 'theirs']);
    }
  });
});

describe('copyItems: moves', () => {
  it('a move to a free name on the same file system is exactly one rename', async () => {
    const vfs = new SpyVfs();
    await put(vfs.inner, 'src/big/a/b/c.txt', 'x');
    await vfs.inner.mkdir(['dst']);
    const result = await copyItems({ vfs, path: ['src'] }, ['big'], { vfs, path: ['dst'] }, jobContext().ctx, { move: true });
    expect(result).toEqual({ done: 1, skipped: 0, errors: [], cancelled: false });
    expect(vfs.calls).toEqual(['rename']);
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
    expect(vfs.count('rename')).toBe(2);
    expect(await names(vfs, ['src'])).toEqual(['A']);
    expect(await names(vfs, ['src', 'A'])).toEqual(['other.txt', 'x']);
    expect([await content(vfs, 'dst/A/other.txt'), await content(vfs, 'dst/A/x/deep.txt'), await content(vfs, 'dst/B/f.txt')]).toEqual(['o', 'old', 'f']);
  });

  // The target counts its writes; the job is cancelled once it has received `writes` files.
  async function cancelledMove(sources: readonly string[], names: readonly string[], writes: number) {
    const from = new MemoryFs();
    for (const source of sources) await put(from, source, source);
    let written = 0;
    const to = new SpyVfs('t', 'T', {
      write: async (path, data) => {
        written++;
        await to.inner.write(path, data);
      },
    });
    const result = await copyItems({ vfs: from, path: [] }, names, { vfs: to, path: [] }, jobContext('overwrite', () => written >= writes).ctx, { move: true });
    return { from, to: to.inner, result };
  }

  it('a cancelled move finishes moving what it copied, so each file is in one place', async () => {
    const files = await cancelledMove(['one', 'two'], ['one', 'two'], 1);
    expect([files.result.done, files.result.cancelled, files.result.errors]).toEqual([1, true, []]);
    expect([await names(files.from), await names(files.to)]).toEqual([['two'], ['one']]);
    // a folder copied in part: its copied file leaves the source, the rest stays there
    const folder = await cancelledMove(['dir/a', 'dir/b', 'dir/c'], ['dir'], 2);
    expect([await names(folder.from, ['dir']), await names(folder.to, ['dir'])]).toEqual([['c'], ['a', 'b']]);
  });

  it('a cancel stops a copy between items: the folders after it are not made', async () => {
    const from = new MemoryFs();
    for (let i = 0; i < 51; i++) await from.mkdir(['tree', `d${i}`]);
    const to = new SpyVfs();
    const result = await copyItems({ vfs: from, path: [] }, ['tree'], { vfs: to, path: [] }, jobContext('overwrite', () => to.count('mkdir') >= 2).ctx);
    expect([result.cancelled, to.count('mkdir'), await names(to.inner, ['tree'])]).toEqual([true, 2, ['d0']]);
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

describe('links', () => {
  // A desktop drive as the page sees it: `links` maps a path to what the link leads to. A link to a folder
  // lists like the folder it leads to (as the core follows it), so a walk that entered it would see more.
  function drive(links: Record<string, 'file' | 'folder' | 'nowhere'>) {
    const fs = Object.assign(new SpyVfs('d', 'D'), { native: true as const });
    const mark = (path: FsPath, entry: FsEntry | null) => entry && ({ ...entry, link: [...path].join('/') in links });
    fs.list = async (path) => {
      fs.calls.push('list ' + path.join('/'));
      return (await fs.inner.list(path)).map((entry) => mark([...path, entry.name], entry)!);
    };
    fs.stat = async (path) => mark(path, await fs.inner.stat(path));
    fs.readHead = async (path) => {
      if (links[path.join('/')] === 'nowhere') throw new Error('Not found');
      return new Uint8Array(0);
    };
    return fs;
  }

  async function tree() {
    const fs = drive({ 'src/tree/docs-link': 'folder', 'src/tree/up': 'folder', 'src/tree/file-link': 'file', 'src/tree/dangling': 'nowhere' });
    await put(fs.inner, 'src/tree/docs/a.txt', 'a');
    await put(fs.inner, 'src/tree/docs-link/a.txt', 'a, behind the link');
    await put(fs.inner, 'src/tree/up/tree/docs/a.txt', 'one level up');
    await put(fs.inner, 'src/tree/file-link', 'content of the file it leads to');
    await put(fs.inner, 'src/tree/dangling', '');
    return fs;
  }

  it('a walk lists each real folder once and never enters a link', async () => {
    const fs = await tree();
    const items = await walkTree(fs, ['src'], ['tree'], jobContext().ctx);
    expect(items.map((i) => [i.rel.join('/'), i.isDir, i.link])).toEqual([
      ['tree', true, false],
      ['tree/dangling', false, true],
      ['tree/docs', true, false],
      ['tree/docs/a.txt', false, false],
      ['tree/docs-link', true, true],
      ['tree/file-link', false, true],
      ['tree/up', true, true],
    ]);
    expect(fs.calls.filter((c) => c.startsWith('list'))).toEqual(['list src/tree', 'list src/tree/docs']);
  });

  it('between desktop drives every link goes to the core as one copy; elsewhere a folder link is left out', async () => {
    const copied: string[] = [];
    const fs = await tree();
    fs.copyWithin = async (from) => {
      copied.push(from.join('/'));
      return true;
    };
    const other = Object.assign(new SpyVfs('e', 'E'), { native: true as const });
    const desktop = await copyItems({ vfs: fs, path: ['src'] }, ['tree'], { vfs: other, path: [] }, jobContext().ctx);
    expect([desktop.done, desktop.errors]).toEqual([5, []]);
    expect(copied.sort()).toEqual(['src/tree/dangling', 'src/tree/docs-link', 'src/tree/docs/a.txt', 'src/tree/file-link', 'src/tree/up']);

    fs.copyWithin = async () => false;
    const memory = new MemoryFs();
    const moved = await copyItems({ vfs: fs, path: ['src'] }, ['tree'], { vfs: memory, path: [] }, jobContext().ctx, { move: true });
    expect(moved.errors).toEqual(['"tree/docs-link" is a link to a folder and was not copied', '"tree/up" is a link to a folder and was not copied']);
    expect(await names(memory, ['tree'])).toEqual(['dangling', 'docs', 'file-link']);
    expect(await content(memory, 'tree/file-link')).toBe('content of the file it leads to');
    expect(await fs.inner.stat(['src', 'tree'])).not.toBeNull(); // a move keeps what it could not copy
  });

  it('a zip holds a file link as its content and leaves out folder links and links that lead nowhere', async () => {
    const fs = await tree();
    const target = new MemoryFs();
    const result = await packZip({ vfs: fs, path: ['src'] }, ['tree'], { vfs: target, path: [] }, 'out.zip', jobContext().ctx);
    expect(result.errors).toEqual([
      'tree/dangling: Not found',
      '"tree/docs-link" is a link to a folder and was not copied',
      '"tree/up" is a link to a folder and was not copied',
    ]);
    const zip = unzipSync(new Uint8Array(await (await target.read(['out.zip'])).arrayBuffer()));
    expect(Object.keys(zip).sort()).toEqual(['tree/', 'tree/docs/', 'tree/docs/a.txt', 'tree/file-link']);
    expect(new TextDecoder().decode(zip['tree/file-link'])).toBe('content of the file it leads to');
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

  it('walkTree lists sibling folders at once, and a failed listing fails the walk only when reached, naming its folder', async () => {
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
    await expect(walkTree(slow, [], ['top'], { cancelled: () => false })).rejects.toThrow(/^top\/c: Access denied$/);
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
