// NativeFs over a fake bridge: the write protocol in pieces, its clean-up, the copy's cancel and
// release, operation ids and the error conversion.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setBridge } from '../src/shell/bridge';
import { Channel } from '../src/shell/channel';
import { callFs, nextOpId, setOpCounterForTest, withCancelPoll } from '../src/fs/core_calls';
import { MemoryFs } from '../src/fs/memory_fs';
import { NativeFs } from '../src/fs/native_fs';
import { TargetExistsError } from '../src/fs/vfs';
import { WRITE_PIECE_BYTES } from '../src/shell/core_limits';
import { CancelError } from '../src/ui/errors';
import { FakeBridge, listingReply } from './support/fake_bridge';
import { coreFailure } from '../src/shell/core_failure';

interface Piece {
  header: { drive: string; path: string[]; tag: string; append: boolean; last: boolean; mtime: number };
  bytes: number;
  body: Blob | Uint8Array;
}

// A bridge that records each fs_write piece with its decoded header.
function writeBridge(failAtPiece = -1): { bridge: FakeBridge; pieces: Piece[] } {
  const pieces: Piece[] = [];
  const bridge = new FakeBridge({ fs_abort_write: () => null });
  const invoke = bridge.invoke.bind(bridge);
  bridge.invoke = async <T,>(command: string, args?: unknown, options?: { headers?: Record<string, string> }): Promise<T> => {
    if (command === 'fs_write_files') return sharedPieces(bridge, pieces, args as Uint8Array, options!.headers!['x-tbrx']) as T;
    if (command !== 'fs_write') return invoke<T>(command, args);
    bridge.calls.push({ command, args });
    if (pieces.length === failAtPiece) throw coreFailure('diskFull');
    const header = JSON.parse(decodeURIComponent(options!.headers!['x-tbrx']));
    if (args instanceof Blob) pieces.push({ header, bytes: args.size, body: args });
    else if (args instanceof Uint8Array) pieces.push({ header, bytes: args.length, body: args });
    else throw new Error('a piece was neither a Blob nor bytes');
    return null as T;
  };
  return { bridge, pieces };
}

// The files of one fs_write_files request, each recorded as a piece that is first and last at once.
function sharedPieces(bridge: FakeBridge, pieces: Piece[], body: Uint8Array, header: string): null[] {
  bridge.calls.push({ command: 'fs_write_files', args: body });
  const { drive, files } = JSON.parse(decodeURIComponent(header)) as { drive: string; files: (Piece['header'] & { size: number })[] };
  let at = 0;
  for (const { size, ...file } of files) {
    pieces.push({ header: { ...file, drive, tag: 'shared', append: false, last: true }, bytes: size, body: body.subarray(at, at + size) });
    at += size;
  }
  return files.map(() => null);
}

const drive = new NativeFs('drv-C', 'C:', 'C');

afterEach(() => {
  setBridge(undefined);
  vi.useRealTimers();
});

describe('listing', () => {
  it('reads the columns fs_list answers into entries, folders, hidden ones and links marked, with their modes', async () => {
    setBridge(new FakeBridge({ fs_list: () => ({ names: ['a.txt', 'docs', '.rc', 'up'], dirs: [1, 3], sizes: [5, 0, 1, 0], mtimes: [1000, 2000, 0, 3000], hidden: [2], links: [3], modes: [0o755, 0o700, 0o600, 0o777] }) }));
    expect(await drive.list(['home'])).toEqual([
      { name: 'a.txt', isDir: false, size: 5, mtime: 1000, hidden: false, link: false, mode: 0o755 },
      { name: 'docs', isDir: true, size: 0, mtime: 2000, hidden: false, link: false, mode: 0o700 },
      { name: '.rc', isDir: false, size: 1, mtime: 0, hidden: true, link: false, mode: 0o600 },
      { name: 'up', isDir: true, size: 0, mtime: 3000, hidden: false, link: true, mode: 0o777 },
    ]);
  });
});

// Pieces of 8 MiB are real Blobs here, slow to build on a busy machine.
describe('writing in pieces', { timeout: 20_000 }, () => {
  it('small files written together share one request, each whole with its own time and mode', async () => {
    const { bridge, pieces } = writeBridge();
    setBridge(bridge);
    await Promise.all([
      drive.write(['d', 'empty'], new File([], 'empty', { lastModified: 1_700_000_000_000 })),
      drive.write(['d', 'a.txt'], new File(['alpha'], 'a.txt', { lastModified: 1_700_000_000_001 }), { mode: 0o100600 }),
      drive.write(['d', 'b.txt'], Uint8Array.from([98])),
    ]);
    expect(bridge.calls.map((c) => c.command)).toEqual(['fs_write_files']);
    const shared = pieces.map((p) => [p.header.path.join('/'), p.bytes, p.header.mtime > 0, (p.header as { mode?: number }).mode, new TextDecoder().decode(p.body as Uint8Array)]);
    expect(shared.sort()).toEqual([
      ['d/a.txt', 5, true, 0o600, 'alpha'],
      ['d/b.txt', 1, true, undefined, 'b'],
      ['d/empty', 0, true, undefined, ''],
    ]);
  });

  it.each([
    [WRITE_PIECE_BYTES, [[WRITE_PIECE_BYTES, false, true]]],
    [WRITE_PIECE_BYTES + 1, [[WRITE_PIECE_BYTES, false, false], [1, true, true]]],
  ])('a file of %i bytes goes as pieces of (bytes, append, last) %j under one tag', async (size, expected) => {
    const { bridge, pieces } = writeBridge();
    setBridge(bridge);
    const progress: number[] = [];
    await drive.write(['d', 'f.bin'], new File([new Uint8Array(size)], 'f.bin', { lastModified: 1_700_000_000_000 }), {
      onProgress: (n) => progress.push(n),
    });
    expect(pieces.map((p) => [p.bytes, p.header.append, p.header.last])).toEqual(expected);
    // slices of the file itself: the browser sends them without a copy in the page
    expect(pieces.every((p) => p.body instanceof Blob)).toBe(true);
    expect(new Set(pieces.map((p) => p.header.tag)).size).toBe(1);
    expect(pieces[0].header.tag).toMatch(/^[0-9a-z]{1,32}$/);
    expect(Object.keys(pieces[0].header)).toEqual(['drive', 'path', 'tag', 'append', 'last', 'mtime']);
    expect(pieces[0].header).toMatchObject({ drive: 'C', path: ['d', 'f.bin'], mtime: 1_700_000_000_000 });
    expect(progress).toEqual(expected.map((e) => e[0]));
    expect(bridge.calls.some((c) => c.command === 'fs_abort_write')).toBe(false);
  });

  it('bytes go as views of their own buffer at the place of each piece, stamped with the current time', async () => {
    const { bridge, pieces } = writeBridge();
    setBridge(bridge);
    const buffer = new Uint8Array(WRITE_PIECE_BYTES + 10);
    const before = Date.now();
    await drive.write(['b.bin'], buffer.subarray(3, WRITE_PIECE_BYTES + 7));
    // views, never copies of the bytes in the page
    expect(pieces.map((p) => [p.body instanceof Uint8Array && p.body.buffer === buffer.buffer, (p.body as Uint8Array).byteOffset, p.bytes, p.header.append, p.header.last])).toEqual([
      [true, 3, WRITE_PIECE_BYTES, false, false],
      [true, WRITE_PIECE_BYTES + 3, 4, true, true],
    ]);
    expect(pieces[0].header.mtime).toBeGreaterThanOrEqual(before);
  });

  it('stamps a file without a time with the current time', async () => {
    const { bridge, pieces } = writeBridge();
    setBridge(bridge);
    const before = Date.now();
    await drive.write(['x'], new File(['a'], 'x', { lastModified: 0 }));
    expect(pieces[0].header.mtime).toBeGreaterThanOrEqual(before);
  });

  it('a write over the file read names it with its first piece only, and the folder listed with every piece', async () => {
    const base = { size: 9, mtime: 1_700_000_000_000, version: '2049:12:1700000000:5' };
    for (const [size, named] of [
      [3, [[base, 'the folder']]],
      [WRITE_PIECE_BYTES + 1, [[base, 'the folder'], [undefined, 'the folder']]],
    ] as const) {
      const { bridge, pieces } = writeBridge();
      setBridge(bridge);
      await drive.write(['d', 'f.txt'], new Uint8Array(size), { base, listed: 'the folder' });
      expect(pieces.map((p) => [(p.header as { base?: unknown }).base, (p.header as { listed?: string }).listed]), `${size}`).toEqual(named);
    }
    // a write given up is known by its place alone
    const failing = writeBridge(1);
    setBridge(failing.bridge);
    await expect(drive.write(['d', 'f.txt'], new Uint8Array(WRITE_PIECE_BYTES + 1), { base, listed: 'the folder' })).rejects.toMatchObject({ kind: 'diskFull' });
    expect(failing.bridge.calls.find((c) => c.command === 'fs_abort_write')?.args).toEqual({ drive: 'C', path: ['d', 'f.txt'], tag: failing.pieces[0].header.tag });
    // below a walk's root, the root's own identity names the place
    const { bridge, pieces } = writeBridge();
    setBridge(bridge);
    await drive.below(['d'], 'the root').write(['f.txt'], new Uint8Array(3), { listed: 'the folder' });
    expect(pieces[0].header).toMatchObject({ path: ['d', 'f.txt'], root: 1, listed: 'the root' });
  });

  it('sends fs_abort_write with the tag and rethrows after a cancel before the first piece or a failure mid-way', async () => {
    const cancelled = writeBridge();
    setBridge(cancelled.bridge);
    const data = new Uint8Array(WRITE_PIECE_BYTES + 5);
    await expect(drive.write(['big'], new Blob([data]), { cancelled: () => true })).rejects.toBeInstanceOf(CancelError);
    expect(cancelled.pieces).toEqual([]);
    expect(cancelled.bridge.calls.filter((c) => c.command === 'fs_abort_write')).toHaveLength(1);

    const failing = writeBridge(1);
    setBridge(failing.bridge);
    await expect(drive.write(['big'], new Blob([data]))).rejects.toMatchObject({ kind: 'diskFull' });
    const abort = failing.bridge.calls.find((c) => c.command === 'fs_abort_write');
    expect(abort?.args).toEqual({ drive: 'C', path: ['big'], tag: failing.pieces[0].header.tag });
  });
});

describe('folder sizes and checksums', () => {
  it('ask the core for progress only with a listener, and pass its messages on', async () => {
    const bridge = new FakeBridge({
      fs_du: (args) => {
        (args as { progress?: Channel<unknown> }).progress?.onmessage({ size: 10, files: 1, dirs: 0 });
        return { size: 30, files: 2, dirs: 1 };
      },
      fs_hash: (args) => {
        (args as { progress?: Channel<unknown> }).progress?.onmessage(8388608);
        return { sha256: '', sha1: '', size: 8388609 };
      },
    });
    setBridge(bridge);
    const heard: unknown[] = [];
    await drive.du(['a'], undefined, (totals) => heard.push(totals));
    await drive.hash(['a', 'f'], undefined, (bytes) => heard.push(bytes));
    await drive.du(['a']);
    await drive.hash(['a', 'f']);
    expect(heard).toEqual([{ size: 10, files: 1, dirs: 0 }, 8388608]);
    expect(bridge.calls.map((call) => [call.command, 'progress' in (call.args as object)])).toEqual([
      ['fs_du', true],
      ['fs_hash', true],
      ['fs_du', false],
      ['fs_hash', false],
    ]);
  });
});

describe('copying within the desktop drives', () => {
  beforeEach(() => vi.useFakeTimers());

  it('a cancel sends exactly one fs_cancel, rejects with CancelError and still sends fs_op_done', async () => {
    let finishCopy: (reason: Error) => void = () => {};
    const bridge = new FakeBridge({
      fs_copy: (args) => {
        (args as { progress: Channel<number> }).progress.onmessage(4096);
        return new Promise((_, reject) => (finishCopy = reject));
      },
      fs_cancel: () => {
        finishCopy(new CancelError());
        return null;
      },
      fs_op_done: () => null,
    });
    setBridge(bridge);
    let cancelled = false;
    const progress: number[] = [];
    const copy = drive.copyWithin(['a'], new NativeFs('drv-D', 'D:', 'D'), ['b'], { cancelled: () => cancelled, onProgress: (n) => progress.push(n) });
    const settled = expect(copy).rejects.toBeInstanceOf(CancelError);
    await vi.advanceTimersByTimeAsync(250);
    cancelled = true;
    await vi.advanceTimersByTimeAsync(500);
    await settled;
    const commands = bridge.calls.map((c) => c.command);
    expect(commands).toEqual(['fs_copy', 'fs_cancel', 'fs_op_done']);
    const op = (bridge.calls[0].args as { op: number }).op;
    expect(bridge.calls[0].args).toMatchObject({ fd: 'C', fp: ['a'], td: 'D', tp: ['b'] });
    expect(bridge.calls.slice(1).map((c) => c.args)).toEqual([{ op }, { op }]);
    expect(progress).toEqual([4096]);
  });

  it('a piece arriving after the cancel passes it on at once, and the poll sends no second one', async () => {
    let piece: Channel<number> | undefined;
    let finishCopy: (reason: Error) => void = () => {};
    const bridge = new FakeBridge({
      fs_copy: (args) => {
        piece = (args as { progress: Channel<number> }).progress;
        return new Promise((_, reject) => (finishCopy = reject));
      },
      fs_cancel: () => null,
      fs_op_done: () => null,
    });
    setBridge(bridge);
    let cancelled = false;
    const copy = drive.copyWithin(['a'], drive, ['b'], { cancelled: () => cancelled });
    const settled = expect(copy).rejects.toBeInstanceOf(CancelError);
    await vi.advanceTimersByTimeAsync(10);
    cancelled = true;
    piece!.onmessage(8 * 1024 * 1024);
    expect(bridge.calls.map((c) => c.command)).toEqual(['fs_copy', 'fs_cancel']);
    await vi.advanceTimersByTimeAsync(500);
    finishCopy(new CancelError());
    await settled;
    expect(bridge.calls.map((c) => c.command)).toEqual(['fs_copy', 'fs_cancel', 'fs_op_done']);
  });

  it('a cancel signal passes the cancel on the moment it fires', async () => {
    let finishCopy: (reason: Error) => void = () => {};
    const bridge = new FakeBridge({
      fs_copy: () => new Promise((_, reject) => (finishCopy = reject)),
      fs_cancel: () => null,
      fs_op_done: () => null,
    });
    setBridge(bridge);
    const cancels = new AbortController();
    const copy = drive.copyWithin(['a'], drive, ['b'], { cancelled: () => cancels.signal.aborted, cancelSignal: cancels.signal });
    const settled = expect(copy).rejects.toBeInstanceOf(CancelError);
    await vi.advanceTimersByTimeAsync(10);
    cancels.abort();
    expect(bridge.calls.map((c) => c.command)).toEqual(['fs_copy', 'fs_cancel']);
    await vi.advanceTimersByTimeAsync(500);
    finishCopy(new CancelError());
    await settled;
    expect(bridge.calls.map((c) => c.command)).toEqual(['fs_copy', 'fs_cancel', 'fs_op_done']);
  });

  it('a copy that ended without a cancel lends its id to the next one; idle ids are let go after a second', async () => {
    const bridge = new FakeBridge({ fs_copy: () => null, fs_cancel: () => null, fs_op_done: () => null });
    setBridge(bridge);
    await drive.copyWithin(['a'], drive, ['b'], { cancelled: () => false });
    await drive.copyWithin(['c'], drive, ['d'], { cancelled: () => false });
    const ops = bridge.calls.map((c) => (c.args as { op: number }).op);
    expect([bridge.calls.map((c) => c.command), ops[0] === ops[1]]).toEqual([['fs_copy', 'fs_copy'], true]);
    await vi.advanceTimersByTimeAsync(999);
    expect(bridge.calls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(bridge.calls.slice(2)).toEqual([{ command: 'fs_op_done', args: { op: ops[0] } }]);
    await drive.copyWithin(['e'], drive, ['f']);
    expect((bridge.calls[3].args as { op: number }).op).not.toBe(ops[0]);
    await vi.advanceTimersByTimeAsync(1000);
  });

  it('answers false for a file system of the page without calling the core', async () => {
    const bridge = new FakeBridge();
    setBridge(bridge);
    expect(await drive.copyWithin(['a'], new MemoryFs(), ['a'])).toBe(false);
    expect(bridge.calls).toEqual([]);
  });
});

describe('keeping a taken name', () => {
  const theirs = { name: 'b', isDir: false, size: 3, mtime: 5000, hidden: false };

  it('a copy, a write and a rename send replace false only when asked, and a taken name rejects with its entry', async () => {
    const { bridge, pieces } = writeBridge();
    const answers: Record<string, unknown> = { fs_copy: { exists: theirs }, fs_rename: false, fs_op_done: null };
    const handlers = Object.fromEntries(Object.keys(answers).map((name) => [name, () => answers[name]]));
    const copies = new FakeBridge(handlers);
    setBridge(copies);
    const copy = drive.copyWithin(['a'], drive, ['b'], { noReplace: true });
    await expect(copy).rejects.toBeInstanceOf(TargetExistsError);
    await expect(drive.copyWithin(['a'], drive, ['b'], { noReplace: true })).rejects.toMatchObject({ existing: theirs });
    answers.fs_copy = { exists: null };
    await expect(drive.copyWithin(['a'], drive, ['b'], { noReplace: true })).rejects.toMatchObject({ existing: { name: 'b', size: 0, mtime: 0 } });
    answers.fs_copy = null;
    expect(await drive.copyWithin(['a'], drive, ['b'])).toBe(true);
    expect(await drive.rename(['a'], ['b'], { noReplace: true })).toBe(false);
    expect(copies.calls.filter((c) => c.command !== 'fs_op_done').map((c) => (c.args as { replace?: boolean }).replace)).toEqual([false, false, false, undefined, false]);

    setBridge(bridge);
    await drive.write(['w'], new File(['x'], 'w'), { noReplace: true });
    await drive.write(['w'], new File(['x'], 'w'));
    expect(pieces.map((p) => (p.header as { replace?: boolean }).replace)).toEqual([false, undefined]);
  });

  it('a write whose name is taken at its first piece sends nothing more and no abort', async () => {
    const bridge = new FakeBridge({ fs_write: () => ({ exists: theirs }), fs_abort_write: () => null });
    setBridge(bridge);
    const data = new Blob([new Uint8Array(WRITE_PIECE_BYTES + 1)]);
    await expect(drive.write(['b'], data, { noReplace: true })).rejects.toMatchObject({ existing: theirs });
    expect(bridge.calls.map((c) => c.command)).toEqual(['fs_write']);
  });
});

describe('below a walk\'s root', () => {
  it('every location is named from the drive\'s root with the root\'s length and the identity it was listed with, and a listed link is read through', async () => {
    const { bridge, pieces } = writeBridge();
    const answers: Record<string, unknown> = { fs_list: listingReply([]), fs_read: new Uint8Array(), fs_mkdir: null, fs_copy: null, fs_op_done: null, fs_remove: null, fs_rename: true };
    type Invoke = <T>(command: string, args?: unknown, options?: { headers?: Record<string, string> }) => Promise<T>;
    const writes = bridge.invoke.bind(bridge) as Invoke;
    bridge.invoke = async <T,>(command: string, args?: unknown, options?: { headers?: Record<string, string> }): Promise<T> => {
      if (!(command in answers)) return writes<T>(command, args, options);
      bridge.calls.push({ command, args });
      return answers[command] as T;
    };
    setBridge(bridge);
    const source = drive.below(['home', 'ann'], 'ann listed');
    const target = drive.below(['tmp']).below(['q'], 'q listed');
    await source.list(['msrc', 'sub']);
    await source.readBytes(['msrc', 'sub', 'a.txt'], 1);
    await source.readHead(['msrc', 'sub', 'link'], 0, { link: true });
    await target.mkdir(['msrc']);
    await target.write(['msrc', 'a.txt'], Uint8Array.from([97]));
    await source.copyWithin(['msrc', 'b.txt'], target, ['msrc', 'b.txt']);
    await source.remove(['msrc']);
    await drive.rename(['home', 'ann', 'x'], ['tmp', 'q', 'x'], { listed: { from: 'ann listed', to: 'q listed' } });
    const at = (command: string) => bridge.calls.filter((c) => c.command === command).map((c) => c.args);
    expect(at('fs_list')).toEqual([{ drive: 'C', path: ['home', 'ann', 'msrc', 'sub'], root: 2, listed: 'ann listed' }]);
    expect(at('fs_read')).toEqual([
      { drive: 'C', path: ['home', 'ann', 'msrc', 'sub', 'a.txt'], root: 2, listed: 'ann listed', limit: null },
      { drive: 'C', path: ['home', 'ann', 'msrc', 'sub', 'link'], root: 2, listed: 'ann listed', link: true, limit: 0 },
    ]);
    expect(at('fs_mkdir')).toEqual([{ drive: 'C', path: ['tmp', 'q', 'msrc'], root: 2, listed: 'q listed' }]);
    expect(pieces.map((p) => [p.header.path, (p.header as { root?: number }).root, (p.header as { listed?: string }).listed])).toEqual([[['tmp', 'q', 'msrc', 'a.txt'], 2, 'q listed']]);
    expect(at('fs_copy')).toMatchObject([{ fp: ['home', 'ann', 'msrc', 'b.txt'], fr: 2, fl: 'ann listed', tp: ['tmp', 'q', 'msrc', 'b.txt'], tr: 2, tl: 'q listed' }]);
    expect(at('fs_remove')).toEqual([{ drive: 'C', path: ['home', 'ann', 'msrc'], root: 2, listed: 'ann listed', trash: false }]);
    expect(at('fs_rename')).toMatchObject([{ fp: ['home', 'ann', 'x'], fr: 2, fl: 'ann listed', tp: ['tmp', 'q', 'x'], tr: 2, tl: 'q listed' }]);
  });
});

describe('module functions', () => {
  it('operation ids continue from 1,999,999,999 to 0', () => {
    setOpCounterForTest(1_999_999_998);
    expect([nextOpId(), nextOpId(), nextOpId()]).toEqual([1_999_999_999, 0, 1]);
  });

  it('callFs passes the failures of the core on as they came, and fails alike outside the desktop app', async () => {
    const cancel = new CancelError();
    const missing = coreFailure('notFound');
    setBridge(new FakeBridge({ a: () => Promise.reject(cancel), b: () => Promise.reject(missing) }));
    await expect(callFs('a')).rejects.toBe(cancel);
    await expect(callFs('b')).rejects.toBe(missing);
    setBridge(null);
    await expect(callFs('a')).rejects.toMatchObject({ kind: 'desktopOnly' });
  });

  it('withCancelPoll sends no cancel when none is asked for', async () => {
    vi.useFakeTimers();
    const bridge = new FakeBridge({ fs_cancel: () => null });
    setBridge(bridge);
    const work = withCancelPoll(7, () => false, new Promise((resolve) => setTimeout(() => resolve('done'), 350)));
    await vi.advanceTimersByTimeAsync(400);
    expect(await work).toBe('done');
    // (ids an earlier copy left idle may be let go meanwhile)
    expect(bridge.calls.filter((c) => c.command === 'fs_cancel')).toEqual([]);
  });
});

describe('reading and stat', () => {
  it('stat of the root is a folder; read stamps the current time when the entry has none', async () => {
    setBridge(new FakeBridge({
      fs_stat: (args) => ({ name: '', isDir: (args as { path: string[] }).path.length > 0, size: 0, mtime: 0 }),
      fs_read: () => new Uint8Array([104, 105]),
    }));
    expect((await drive.stat([]))?.isDir).toBe(true);
    const before = Date.now();
    const file = await drive.read(['d', 'hi.txt']);
    expect(file.name).toBe('hi.txt');
    expect(await file.text()).toBe('hi');
    expect(file.lastModified).toBeGreaterThanOrEqual(before);
  });
});
