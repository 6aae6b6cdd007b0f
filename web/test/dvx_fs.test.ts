// The page's archive layer over a fake core: the core's texts as errors, the index as a folder tree,
// the password loop, reads, the read-only refusals, extraction and creation as core operations that
// follow the job's cancel and pause, creation's progress messages, and the one-at-a-time queue of
// archive jobs.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { isPasswordError, type DvxProgress } from '../src/fs/dvx_calls';
import { DvxFs, type ListingJob, type PasswordPrompt } from '../src/fs/dvx_fs';
import { dvxCreate, dvxExtractAll } from '../src/archive/dvx_jobs';
import { runDvxExclusive } from '../src/archive/dvx_queue';
import { OpenArchives, openArchivePassword } from '../src/archive/open_archives';
import type { ArchiveIndexEntry } from '../src/fs/dvx_tree';
import { NativeFs } from '../src/fs/native_fs';
import { pageFileLimit } from '../src/fs/page_limits';
import type { Vfs } from '../src/fs/vfs';
import { Channel, setBridge } from '../src/shell/bridge';
import { coreFailure, type CoreFailure } from '../src/shell/core_failure';
import { CancelError, errorText } from '../src/ui/errors';
import { FakeBridge, type FakeHandler } from './support/fake_bridge';

const drive = new NativeFs('drv-C', 'C:', 'C');
const WRONG = coreFailure('wrongPassword');

function entry(name: string, isDir = false, size = 0, mtime = 0): ArchiveIndexEntry {
  return { name, isDir, size, mtime };
}

function indexOf(entries: ArchiveIndexEntry[], encrypted = false) {
  return { entries, encrypted, method: 'zstd 3' };
}

function useCore(handlers: Record<string, FakeHandler>): FakeBridge {
  const bridge = new FakeBridge(handlers);
  setBridge(bridge);
  return bridge;
}

const commands = (bridge: FakeBridge) => bridge.calls.map((c) => c.command);

// A core whose archive takes the password "right one" when encrypted.
function archiveCore(entries: ArchiveIndexEntry[], encrypted: boolean, more: Record<string, FakeHandler> = {}): FakeBridge {
  const needsPassword = (args: unknown) => encrypted && (args as { password: string | null }).password !== 'right one';
  return useCore({
    dvx_encrypted: () => encrypted,
    dvx_index: (args) => (needsPassword(args) ? Promise.reject(WRONG) : indexOf(entries, encrypted)),
    dvx_extract: (args) => (needsPassword(args) ? Promise.reject(WRONG) : null),
    ...more,
  });
}

// Answers the prompts in turn and records each retry flag; runs out as a closed prompt.
function prompts(...answers: (string | null)[]): PasswordPrompt & { flags: boolean[] } {
  const flags: boolean[] = [];
  const prompt = async (retry: boolean) => {
    flags.push(retry);
    return answers.length ? answers.shift()! : null;
  };
  return Object.assign(prompt, { flags });
}

async function opened(entries: ArchiveIndexEntry[], more: Record<string, FakeHandler> = {}): Promise<{ fs: DvxFs; bridge: FakeBridge }> {
  const bridge = archiveCore(entries, false, more);
  return { fs: await DvxFs.open(drive, ['home', 'a.dvx'], prompts()), bridge };
}

// A job's cancel and pause as a core operation follows them.
function steering() {
  const cancels = new AbortController();
  let paused = false;
  const watchers = new Set<(paused: boolean) => void>();
  return {
    cancelSignal: cancels.signal,
    pauseSignal: {
      get paused() {
        return paused;
      },
      watch: (watcher: (paused: boolean) => void) => {
        watchers.add(watcher);
        return () => watchers.delete(watcher);
      },
    },
    cancel: () => cancels.abort(),
    pause: (value: boolean) => {
      paused = value;
      for (const watcher of watchers) watcher(value);
    },
  };
}

const controls = (bridge: FakeBridge) => bridge.calls.filter((c) => c.command === 'fs_cancel' || c.command === 'fs_pause');

async function failure(work: Promise<unknown>): Promise<unknown> {
  return work.then(() => 'no failure', (error: unknown) => error);
}

afterEach(() => {
  setBridge(undefined);
  vi.useRealTimers();
});

describe('password failures', () => {
  it.each([
    ['passwordNeeded', coreFailure('passwordNeeded'), true],
    ['wrongPassword', WRONG, true],
    ['archiveDamaged', coreFailure('archiveDamaged'), false],
    ['cancelled', new CancelError(), false],
  ])('%s asks for the password again: %s', (_kind, error, asks) => {
    expect(isPasswordError(error)).toBe(asks);
  });
});

describe('the folder tree of an index', () => {
  it('implies folders named only inside other names with size 0 and time 0; a folder record gives its own', async () => {
    const { fs } = await opened([
      entry('a/b/c.txt', false, 3, 1000),
      entry('d/x', false, 1, 2000),
      entry('d/', true, 0, 5000),
      entry('e', true, 0, 6000),
      entry('f', false, 4, 7000),
      entry('f/under-a-file', false, 1, 0),
    ]);
    expect(await fs.list([])).toEqual([entry('a', true), entry('d', true, 0, 5000), entry('e', true, 0, 6000), entry('f', false, 4, 7000)]);
    expect(await fs.list(['a'])).toEqual([entry('b', true)]);
    expect(await fs.list(['a', 'b'])).toEqual([entry('c.txt', false, 3, 1000)]);
    expect(await fs.list(['d'])).toEqual([entry('x', false, 1, 2000)]);
    expect(await fs.list(['e'])).toEqual([]);
    expect([await fs.stat([]), await fs.stat(['a', 'nope']), await fs.stat(['f', 'under-a-file'])]).toEqual([entry('', true), null, null]);
    expect([fs.id, fs.label]).toEqual(['dvx:C:home/a.dvx', 'a.dvx']);
  });

  it('a file record after its implied folder makes a file that still lists its children', async () => {
    const { fs } = await opened([entry('g/inner.txt', false, 2), entry('g', false, 8)]);
    expect([await fs.stat(['g']), await fs.list(['g'])]).toEqual([entry('g', false, 8), [entry('inner.txt', false, 2)]]);
  });

  it('leaves out names that leave the archive, as extraction does, and keeps the rest inside it', async () => {
    const { fs } = await opened([
      entry('a/../../b', false, 1),
      entry('a/ok', false, 2),
      entry('..', true),
      entry('a/..', true),
      entry('nul\0name', false, 3),
      entry('/abs/x', false, 4),
      entry('./a/./y', false, 5),
    ]);
    expect(await fs.list([])).toEqual([entry('a', true), entry('abs', true)]);
    expect(await fs.list(['a'])).toEqual([entry('ok', false, 2), entry('y', false, 5)]);
    expect(await fs.list(['abs'])).toEqual([entry('x', false, 4)]);
    expect(fs.pick([], ['a'])).toEqual(['a', 'a/ok', 'a/y']);
  });

  it('refuses what a read-only archive cannot do, each with its text', async () => {
    const { fs: archive } = await opened([entry('dir/file.txt', false, 1)]);
    // Seen as the panels see it: any Vfs, with the optional members it might have.
    const fs: Vfs = archive;
    const readOnly = '.dvx archives are read-only here: extract with F5 or Alt+F9, create new ones with Alt+F5.';
    const refusals = await Promise.all([
      fs.list(['dir', 'file.txt']),
      fs.list(['missing']),
      fs.read(['dir']),
      fs.read(['missing.txt']),
      fs.write(['new.txt'], new Blob(['x'])),
      fs.mkdir(['new']),
      fs.remove(['dir']),
    ].map((work) => failure(work).then((error) => (error as Error).message)));
    expect(refusals).toEqual([
      'Folder not found in archive', 'Folder not found in archive', 'File not found in archive', 'File not found in archive', readOnly, readOnly, readOnly,
    ]);
    expect([fs.rename, fs.copyWithin, fs.native, fs.flush, fs.open, fs.fileUrl]).toEqual([undefined, undefined, undefined, undefined, undefined, undefined]);
  });
});

describe('opening', () => {
  it('an archive without a password opens without a question, with a null password', async () => {
    const bridge = archiveCore([entry('x', false, 1)], false);
    const prompt = prompts();
    const fs = await DvxFs.open(drive, ['a.dvx'], prompt);
    expect([prompt.flags, fs.password, commands(bridge)]).toEqual([[], null, ['dvx_encrypted', 'dvx_index']]);
    expect(bridge.calls[1].args).toEqual({ drive: 'C', path: ['a.dvx'], password: null, op: expect.any(Number), progress: expect.any(Channel) });
  });

  it('asks the password, and again after each wrong one until it is right; the archive keeps it', async () => {
    const bridge = archiveCore([entry('x', false, 1)], true);
    const prompt = prompts('first try', 'second try', 'right one');
    const fs = await DvxFs.open(drive, ['a.dvx'], prompt);
    expect([prompt.flags, fs.password]).toEqual([[false, true, true], 'right one']);
    expect(commands(bridge)).toEqual(['dvx_encrypted', 'dvx_index', 'dvx_index', 'dvx_index']);
  });

  it.each([
    ['the first question', [] as string[], [false]],
    ['a question after a wrong password', ['wrong'], [false, true]],
  ])('closing %s ends the opening with a cancel', async (_, answers, flags) => {
    archiveCore([], true);
    const prompt = prompts(...answers);
    expect(await failure(DvxFs.open(drive, ['a.dvx'], prompt))).toBeInstanceOf(CancelError);
    expect(prompt.flags).toEqual(flags);
  });

  // The key of an encrypted archive may take a minute to make: its listing is a job the user sees, which Esc
  // stops in the core; the panel going elsewhere stops it too, and no question follows for the place it left.
  describe('a listing that takes long', () => {
    // A core whose listing answers only when told: with the core's cancel when the operation was cancelled.
    function slowCore() {
      const pending: { op: number; answer: (value: unknown) => void }[] = [];
      const cancelled = new Set<number>();
      const bridge = useCore({
        dvx_encrypted: () => true,
        dvx_index: (args) => new Promise((resolve) => pending.push({ op: (args as { op: number }).op, answer: resolve })),
        fs_cancel: (args) => {
          cancelled.add((args as { op: number }).op);
          return null;
        },
      });
      const answerLast = (wrong: boolean) => {
        const { op, answer } = pending.at(-1)!;
        answer(cancelled.has(op) ? Promise.reject(new CancelError()) : wrong ? Promise.reject(WRONG) : indexOf([], true));
      };
      return { bridge, pending, cancelled, answerLast };
    }

    it('runs in the job, which has the core\'s figures and whose cancel stops the core operation', async () => {
      const core = slowCore();
      const job = steering();
      const seen: number[] = [];
      const listing = <T>(work: (listingJob: ListingJob) => Promise<T>) => work({ ...job, progress: (figures) => seen.push(figures.phase) });
      const opening = failure(DvxFs.open(drive, ['a.dvx'], prompts('some password'), { listing }));
      await vi.waitFor(() => expect(core.pending).toHaveLength(1));
      const channel = (core.bridge.calls.at(-1)!.args as { progress: Channel<DvxProgress> }).progress;
      channel.onmessage({ done: 0, total: 9, phase: 4, filesDone: 0, filesTotal: 0 });
      job.cancel();
      await vi.waitFor(() => expect(core.cancelled).toEqual(new Set([core.pending[0].op])));
      core.answerLast(false);
      expect(await opening).toBeInstanceOf(CancelError);
      expect(seen).toEqual([4]);
    });

    it('stops when the panel goes elsewhere, and asks no password again for a place no longer shown', async () => {
      const core = slowCore();
      const left = new AbortController();
      const prompt = prompts('wrong one', 'right one');
      const opening = failure(DvxFs.open(drive, ['a.dvx'], prompt, { left: left.signal }));
      await vi.waitFor(() => expect(core.pending).toHaveLength(1));
      left.abort();
      await vi.waitFor(() => expect(core.cancelled.size).toBe(1));
      // a core that had the wrong password before the cancel came says so
      core.pending[0].answer(Promise.reject(WRONG));
      expect(await opening).toBeInstanceOf(CancelError);
      expect([prompt.flags, commands(core.bridge)]).toEqual([[false], ['dvx_encrypted', 'dvx_index', 'fs_cancel']]);
    });
  });

  // Whatever goes wrong, the user reads one of the page's own texts, never the script's words about a reply.
  it.each([
    ['a failure of the core', () => Promise.reject(coreFailure('entryDamaged', { entry: 'x' })), 'The archive is damaged at "x".'],
    ['an index beyond its bounds', () => Promise.reject(coreFailure('indexTooLarge')), 'This archive lists too many entries to be opened as a folder. Unpack it with Alt+F9.'],
    ['an answer the transport could not carry', () => null, "The core's answer could not be read"],
    ['an answer without entries', () => ({ encrypted: false }), "The core's answer could not be read"],
    ['a reply too long to be read', () => Promise.reject(new RangeError('Invalid string length')), "The core's answer could not be read"],
  ])('%s ends the opening with its text', async (_case, answer, text) => {
    useCore({ dvx_encrypted: () => false, dvx_index: answer });
    expect(errorText(await failure(DvxFs.open(drive, ['a.dvx'], prompts())))).toBe(text);
  });
});

describe('reading entries', () => {
  it('read asks for the whole entry and names the file after it with its time; readHead takes the limit', async () => {
    const bytes = new Uint8Array([1, 2, 3]);
    const { fs, bridge } = await opened([entry('d/f.bin', false, 3, 86_400_000), entry('new.txt', false, 3, 0)], { dvx_read: () => bytes });
    const file = await fs.read(['d', 'f.bin']);
    expect([file.name, file.lastModified, [...new Uint8Array(await file.arrayBuffer())]]).toEqual(['f.bin', 86_400_000, [1, 2, 3]]);
    expect((await fs.read(['new.txt'])).lastModified).toBeGreaterThan(Date.now() - 5000);
    expect(await fs.readHead(['d', 'f.bin'], 2)).toBe(bytes);
    expect(bridge.calls.filter((c) => c.command === 'dvx_read').map((c) => c.args)).toEqual([
      { drive: 'C', path: ['home', 'a.dvx'], password: null, name: 'd/f.bin', limit: 3 },
      { drive: 'C', path: ['home', 'a.dvx'], password: null, name: 'new.txt', limit: 3 },
      { drive: 'C', path: ['home', 'a.dvx'], password: null, name: 'd/f.bin', limit: 2 },
    ]);
  });

  it('refuses to read more of an entry than the page may hold, as a zip does, without asking the core', async () => {
    const { fs, bridge } = await opened([entry('d/huge.mp4', false, pageFileLimit + 1)], { dvx_read: () => new Uint8Array(4) });
    const refused = '"huge.mp4" is too large for the page to hold (1\u00a0073\u00a0741\u00a0825 bytes, at most 1\u00a0073\u00a0741\u00a0824).';
    expect(errorText(await failure(fs.read(['d', 'huge.mp4'])))).toBe(refused);
    expect(errorText(await failure(fs.readHead(['d', 'huge.mp4'], pageFileLimit + 1)))).toBe(refused);
    expect(commands(bridge).filter((c) => c === 'dvx_read')).toEqual([]);
    expect(await fs.readHead(['d', 'huge.mp4'], 4)).toEqual(new Uint8Array(4));
  });
});

describe('extracting', () => {
  const tree = [entry('a', true), entry('a/b', true), entry('a/b/c', false, 1), entry('z', false, 1)];

  it.each([
    [[], ['a'], ['a', 'a/b', 'a/b/c'], ''],
    [['a'], ['b'], ['a/b', 'a/b/c'], 'a/'],
    [[], null, null, ''],
  ])('in the folder %j the items %j extract as the names %j with the prefix "%s"', async (folder, items, names, strip) => {
    const { fs, bridge } = await opened(tree, { dvx_extract: () => null });
    expect(await fs.extractTo(folder, items, { native: true, drive: 'D' }, ['out'], 'skip')).toEqual({ warnings: [], files: 0, taken: [] });
    expect(bridge.calls.at(-1)).toEqual({
      command: 'dvx_extract',
      args: {
        drive: 'C', path: ['home', 'a.dvx'], password: null, dd: 'D', dp: ['out'], names, strip, overwrite: 'skip',
        op: expect.any(Number), progress: expect.anything(),
      },
    });
  });

  it('answers the problems of the items the core skipped, in the user\'s words, the entries whose names were taken, and the files its last figures count', async () => {
    const warnings = [{ kind: 'existsSkipped', name: 'a/b/c' }, { kind: 'cannotWriteItem', name: 'd', reason: { kind: 'diskFull' } }];
    const { fs } = await opened(tree, {
      dvx_extract: (args) => {
        const channel = (args as { progress: { onmessage(message: DvxProgress): void } }).progress;
        for (const filesDone of [1, 3]) channel.onmessage({ done: 0, total: 9, phase: 0, filesDone, filesTotal: 0 });
        return { warnings };
      },
    });
    expect(await fs.extractTo([], null, drive, [], 'skip')).toEqual({ warnings: ['Cannot write "d": The disk is full'], files: 3, taken: ['a/b/c'] });
  });

  it('runs as an operation of its own: pause and resume go to it, and its cancel once, at the moment it comes', async () => {
    let finish!: () => void;
    const { fs, bridge } = await opened(tree, {
      dvx_extract: () => new Promise((resolve) => (finish = () => resolve(null))),
      fs_cancel: () => null,
      fs_pause: () => null,
    });
    const job = steering();
    job.pause(true);
    const running = fs.extractTo([], null, drive, [], 'rename', job);
    await vi.waitFor(() => expect(commands(bridge)).toContain('dvx_extract'));
    const op = (bridge.calls.at(-1)!.args as { op: number }).op;
    job.pause(false);
    job.cancel();
    job.cancel();
    finish();
    await running;
    job.pause(true);
    expect(controls(bridge)).toEqual([
      { command: 'fs_pause', args: { op, paused: true } },
      { command: 'fs_pause', args: { op, paused: false } },
      { command: 'fs_cancel', args: { op } },
    ]);
    expect(commands(bridge).indexOf('fs_pause')).toBeLessThan(commands(bridge).indexOf('dvx_extract'));
  });

  it('starts nothing for a job cancelled before its turn', async () => {
    const { fs, bridge } = await opened(tree, { dvx_extract: () => null });
    const job = steering();
    job.cancel();
    expect(await failure(fs.extractTo([], null, drive, [], 'rename', job))).toBeInstanceOf(CancelError);
    expect(commands(bridge)).not.toContain('dvx_extract');
  });

  it('dvxExtractAll asks the password of an encrypted archive again until it is right', async () => {
    const bridge = archiveCore([], true, {});
    const prompt = prompts('wrong', 'right one');
    const extracted = await dvxExtractAll({ drive: 'C', path: ['a.dvx'] }, { dd: 'D', dp: ['out', 'a'] }, 'overwrite', { known: null, ask: prompt });
    expect([extracted, prompt.flags]).toEqual([{ password: 'right one', answer: { warnings: [], files: 0, taken: [] } }, [false, true]]);
    expect(bridge.calls.at(-1)?.args).toEqual({
      drive: 'C', path: ['a.dvx'], password: 'right one', dd: 'D', dp: ['out', 'a'], names: null, strip: '', overwrite: 'overwrite',
      op: expect.any(Number), progress: expect.anything(),
    });
  });

  it('a password refusal after files were written is damage: the password is not asked again', async () => {
    const bridge = useCore({
      dvx_encrypted: () => true,
      dvx_extract: (args) => {
        (args as { progress: { onmessage(figures: DvxProgress): void } }).progress.onmessage({ done: 10, total: 99, phase: 0, filesDone: 3, filesTotal: 0 });
        return Promise.reject(WRONG);
      },
    });
    const prompt = prompts('right one', 'again');
    const refused = await failure(dvxExtractAll({ drive: 'C', path: ['a.dvx'] }, { dd: 'D', dp: ['out'] }, 'rename', { known: null, ask: prompt }));
    expect([(refused as CoreFailure).kind, prompt.flags, commands(bridge).filter((c) => c === 'dvx_extract').length]).toEqual(['archiveDamaged', [false], 1]);
  });

  // The known password is the one an open archive was opened with; the archive may have been packed
  // again since, and then the user is asked as if for the first time.
  it.each([
    ['right one', [], ['dvx_extract']],
    ['an old one', [false, true], ['dvx_extract', 'dvx_extract', 'dvx_extract']],
  ])('dvxExtractAll tries the known password %j first; the questions asked: %j', async (known, flags, calls) => {
    const bridge = archiveCore([], true, {});
    const prompt = prompts('wrong', 'right one');
    await dvxExtractAll({ drive: 'C', path: ['a.dvx'] }, { dd: 'D', dp: ['out'] }, 'rename', { known, ask: prompt });
    expect([prompt.flags, commands(bridge)]).toEqual([flags, calls]);
  });
});

describe('the password of an archive a panel holds open', () => {
  const index = { entries: [], encrypted: true, method: 'zstd 3' };
  const locked = (path: string[], password: string | null, host = drive) => new DvxFs(path.at(-1)!, host, path, password, index);
  const plainFolder = { vfs: drive as Vfs };
  const tab = (frames: { vfs: Vfs }[], ...hist: { vfs: Vfs }[][]) => ({ frames, hist });

  it.each([
    ['shown in a tab', [tab([plainFolder, { vfs: locked(['home', 'a.dvx'], 'pass one') }])], 'pass one'],
    ['in the history of the other panel', [tab([plainFolder]), tab([plainFolder], [plainFolder], [plainFolder, { vfs: locked(['home', 'a.dvx'], 'pass two') }])], 'pass two'],
    ['of another archive', [tab([plainFolder, { vfs: locked(['home', 'b.dvx'], 'pass one') }])], null],
    ['on another drive', [tab([plainFolder, { vfs: locked(['home', 'a.dvx'], 'pass one', new NativeFs('drv-D', 'D:', 'D')) }])], null],
    ['opened without a password', [tab([plainFolder, { vfs: locked(['home', 'a.dvx'], null) }])], null],
    ['no longer held', [tab([plainFolder])], null],
  ])('%s: %j', (_case, tabs, password) => {
    expect(openArchivePassword([{ tabs }], 'C', ['home', 'a.dvx'])).toBe(password);
  });

  it('the core closes an archive once no panel holds it, current or in a history', async () => {
    const bridge = useCore({ dvx_close: () => null });
    const a = locked(['home', 'a.dvx'], 'pass one');
    const againA = locked(['home', 'a.dvx'], 'pass one');
    const b = locked(['home', 'b.dvx'], null);
    const open = new OpenArchives();
    const steps: { tabs: ReturnType<typeof tab>[] }[][] = [
      [{ tabs: [tab([plainFolder, { vfs: a }])] }],
      [{ tabs: [tab([plainFolder], [plainFolder, { vfs: a }])] }, { tabs: [tab([plainFolder, { vfs: b }])] }],
      [{ tabs: [tab([plainFolder])] }, { tabs: [tab([plainFolder, { vfs: againA }], [plainFolder, { vfs: b }])] }],
      [{ tabs: [tab([plainFolder])] }, { tabs: [tab([plainFolder])] }],
    ];
    const closed: unknown[][] = [];
    for (const panels of steps) {
      open.update(panels);
      await Promise.resolve();
      closed.push(bridge.calls.filter((c) => c.command === 'dvx_close').map((c) => c.args));
    }
    const placeOf = (name: string) => ({ drive: 'C', path: ['home', name] });
    expect(closed).toEqual([[], [], [], [placeOf('a.dvx'), placeOf('b.dvx')]]);
  });
});

describe('creating', () => {
  const progress = (done: number, filesDone: number): DvxProgress => ({ done, total: 100, phase: 2, filesDone, filesTotal: 4 });

  it('passes each progress message of the core on, and sends the cancel once', async () => {
    let finish!: (answer: unknown) => void;
    let channel!: { onmessage(message: DvxProgress): void };
    const bridge = useCore({
      dvx_create: (args) => {
        channel = (args as { progress: typeof channel }).progress;
        return new Promise((resolve) => (finish = resolve));
      },
      fs_cancel: () => null,
    });
    const seen: number[] = [];
    const job = steering();
    const sources = [{ drive: 'C', path: ['home', 'f'] }];
    const running = dvxCreate({ drive: 'C', path: ['out', 'n.dvx'] }, sources, 5, 'secret pw', (p) => seen.push(p.filesDone), job);
    await vi.waitFor(() => expect(commands(bridge)).toEqual(['dvx_create']));
    expect(bridge.calls[0].args).toMatchObject({ drive: 'C', path: ['out', 'n.dvx'], sources, level: 5, password: 'secret pw', op: expect.any(Number) });
    for (const n of [1, 2, 3]) channel.onmessage(progress(n * 25, n));
    job.cancel();
    job.cancel();
    channel.onmessage(progress(100, 4));
    finish({ warnings: [{ kind: 'cannotReadItem', name: '/home/f/gone', reason: { kind: 'notFound' } }] });
    expect(await running).toEqual(['Cannot read "/home/f/gone": Not found']);
    expect([seen, commands(bridge).filter((c) => c === 'fs_cancel').length]).toEqual([[1, 2, 3, 4], 1]);
  });
});

describe('one archive job at a time', () => {
  interface TestJob {
    cancelled(): boolean;
    status(text: string): void;
    lines: string[];
    cancel(): void;
  }

  function job(): TestJob {
    let cancelled = false;
    const lines: string[] = [];
    return { cancelled: () => cancelled, status: (text) => lines.push(text), lines, cancel: () => (cancelled = true) };
  }

  function gate(): { open(): void; wait: Promise<void> } {
    let open!: () => void;
    return { wait: new Promise<void>((resolve) => (open = resolve)), open: () => open() };
  }

  it('a second job waits with its note and starts when the first ends; one cancelled while waiting ends within 150 ms and keeps the order', async () => {
    vi.useFakeTimers();
    const started: string[] = [];
    const first = gate();
    const [one, two, three] = [job(), job(), job()];
    const running = [
      runDvxExclusive(one, async () => (started.push('one'), await first.wait, 'one done')),
      runDvxExclusive(two, async () => (started.push('two'), 'two done')),
      runDvxExclusive(three, async () => (started.push('three'), 'three done')),
    ];
    const outcomes = running.map((work) => failure(work));
    await vi.advanceTimersByTimeAsync(10);
    const waiting = 'Waiting for the other .dvx operation to finish...';
    expect([started, one.lines, two.lines, three.lines]).toEqual([['one'], [], [waiting], [waiting]]);
    two.cancel();
    await vi.advanceTimersByTimeAsync(150);
    expect(await outcomes[1]).toBeInstanceOf(CancelError);
    expect(started).toEqual(['one']);
    first.open();
    expect(await outcomes[0]).toBe('no failure');
    await vi.advanceTimersByTimeAsync(150);
    expect(await outcomes[2]).toBe('no failure');
    expect(await running[2]).toBe('three done');
    expect(started).toEqual(['one', 'three']);
  });

  it('a job that fails releases its place like one that succeeds; a job cancelled before its start never runs', async () => {
    const failing = runDvxExclusive(job(), async () => {
      throw new Error('The disk is full');
    });
    const cancelledJob = job();
    cancelledJob.cancel();
    const body = vi.fn(async () => 'ran');
    const after = runDvxExclusive(cancelledJob, body);
    const next = runDvxExclusive(job(), async () => 'next ran');
    expect(((await failure(failing)) as Error).message).toBe('The disk is full');
    expect(await failure(after)).toBeInstanceOf(CancelError);
    expect([body.mock.calls.length, await next]).toEqual([0, 'next ran']);
  });
});
