// A drive letter that comes to stand for another disk: the page names the drive it listed in every call, and a
// panel whose drive the core refuses as changed lists the letter's new drive; one whose drive is gone goes to the
// start drive's root, also as soon as the mounts change without a command on it (the core answers a waiting
// call then; the page asks nothing at rest). A folder the core refuses as no longer the one listed is listed
// anew in the panel that showed it.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { callFs } from '../src/fs/core_calls';
import { onDriveChanged, type NamedPlaces } from '../src/fs/drive_changes';
import { watchMountTable } from '../src/fs/mount_changes';
import { allMounts, initMounts, mountByLetter, openMount, refreshMounts } from '../src/fs/mounts';
import { NativeFs } from '../src/fs/native_fs';
import { relistChangedDrives } from '../src/panels/changed_drives';
import { setBridge } from '../src/shell/bridge';
import { coreFailure } from '../src/shell/core_failure';
import type { FsEntry } from '../src/fs/vfs';
import { FakeBridge, listingReply } from './support/fake_bridge';
import { FakeContext } from './support/fake_context';
import { resetPage } from './support/keys';

const CARD_A = '0:50 /media/a';
const CARD_D = '0:53 /media/d';

// The core as the cards make it: drive D is card a, then card d, or none; a call that names another card than the
// one on D is refused, and any call on D while no card is in.
function cardsCore(folders: Record<string, Record<string, FsEntry[]>>) {
  let onD: string | null = CARD_A;
  let mountsVersion = 1;
  let listings = 0;
  const drives = () => [
    { id: 'C', root: '/', label: '', kind: 'fixed', mount: '8:1 /' },
    ...(onD === null ? [] : [{ id: 'D', root: onD.split(' ')[1], label: '', kind: 'ram', mount: onD }]),
  ];
  const bridge = new FakeBridge({
    fs_info: () => ({ platform: 'linux', user: 'ann', sep: '/', version: '2.1.0', drives: drives(), home: null }),
    fs_list: (args) => {
      const { drive, path, mount } = args as { drive: string; path: string[]; mount: string };
      if (drive === 'D' && onD === null) throw coreFailure('noDrive', { drive: 'D' });
      if (drive === 'D' && mount !== onD) throw coreFailure('driveChanged', { drive: 'D' });
      const entries = folders[mount]?.[path.join('/')];
      if (!entries) throw coreFailure('notFound');
      // each listing tells a folder of its own, as a folder replaced after every listing would
      return { ...listingReply(entries), folder: `${mount} ${path.join('/')} ${++listings}` };
    },
    // answered once the version is not the one the page saw, as the core's own wait for a change
    fs_mounts_changed: (args) =>
      (args as { seen: number | null }).seen === mountsVersion ? new Promise((resolve) => waiting.push(resolve)) : mountsVersion,
    fs_remove: () => Promise.reject(coreFailure('driveChanged', { drive: 'D' })),
  });
  const waiting: ((version: number) => void)[] = [];
  // `told`: the core's watch of the mounts tells the page at once; else the page hears of it only from a refusal
  const swapCards = (mount: string | null, told = true) => {
    onD = mount;
    mountsVersion++;
    if (told) for (const answer of waiting.splice(0)) answer(mountsVersion);
  };
  return { bridge, swapCards };
}

const file = (name: string): FsEntry => ({ name, isDir: false, size: 1, mtime: 0 });
const folder = (name: string): FsEntry => ({ name, isDir: true, size: 0, mtime: 0 });

let stop = () => {};
afterEach(() => {
  stop();
  setBridge(undefined);
});

async function panelOnCardA(folders: Record<string, Record<string, FsEntry[]>>) {
  resetPage();
  const core = cardsCore(folders);
  setBridge(core.bridge);
  await initMounts();
  const ctx = new FakeContext();
  // what the panel showed each time the program moved it
  const moves: string[] = [];
  stop = relistChangedDrives([ctx.left.navigation, ctx.right.navigation], () => moves.push(`${ctx.left.tab.frames[0].vfs.id} ${ctx.left.tab.frames[0].path.join('/')}`));
  const cardA = await openMount(mountByLetter('D')!);
  await ctx.left.navigation.init(cardA, ['DCIM']);
  return { ctx, core, cardA, moves };
}

const names = (ctx: FakeContext) => ctx.left.tab.entries.map((e) => e.name);

describe('a drive letter that stands for another disk', () => {
  it('names the listed drive in every call and gets a new Vfs once the letter names another mount', async () => {
    const { core, cardA } = await panelOnCardA({ [CARD_A]: { DCIM: [file('a.jpg')] } });
    expect(core.bridge.calls.find((c) => c.command === 'fs_list')?.args).toEqual({ drive: 'D', path: ['DCIM'], mount: CARD_A });
    await refreshMounts();
    expect(await openMount(mountByLetter('D')!)).toBe(cardA);
    core.swapCards(CARD_D);
    await refreshMounts();
    const cardD = await openMount(mountByLetter('D')!);
    expect(cardD).not.toBe(cardA);
    expect([(cardD as NativeFs).mount, (cardA as NativeFs).mount]).toEqual([CARD_D, CARD_A]);
    expect(allMounts().map((m) => m.mount)).toEqual(['8:1 /', CARD_D]);
  });

  it.each([
    ['at the same folder when the new drive has it', { DCIM: [file('d.jpg')] }, [['DCIM'], ['..', 'd.jpg']]],
    ['at its root when it does not', { '': [folder('Music')] }, [[], ['Music']]],
  ])('lists the new drive in the panel, %s', async (_, cardD, shown) => {
    const { ctx, core, cardA } = await panelOnCardA({ [CARD_A]: { DCIM: [file('a.jpg')] }, [CARD_D]: cardD });
    core.swapCards(CARD_D);
    await expect(ctx.left.navigation.reload()).rejects.toMatchObject({ kind: 'driveChanged' });
    await vi.waitFor(() => expect(ctx.left.tab.frames[0].vfs).not.toBe(cardA));
    await vi.waitFor(() => expect([ctx.left.tab.frames[0].path, names(ctx)]).toEqual(shown));
    expect((ctx.left.tab.frames[0].vfs as NativeFs).mount).toBe(CARD_D);
  });

  it('leaves a panel that shows another drive as it is, and lists the letter once for many refusals', async () => {
    const { ctx, core, cardA } = await panelOnCardA({ [CARD_A]: { DCIM: [file('a.jpg')] }, [CARD_D]: { DCIM: [] }, '8:1 /': { '': [] } });
    await ctx.right.navigation.init(await openMount(mountByLetter('C')!), []);
    core.swapCards(CARD_D, false);
    const infos = () => core.bridge.calls.filter((c) => c.command === 'fs_info').length;
    const before = infos();
    await Promise.all([1, 2, 3].map(() => cardA.list(['DCIM']).catch(() => {})));
    await vi.waitFor(() => expect((ctx.left.tab.frames[0].vfs as NativeFs).mount).toBe(CARD_D));
    expect(infos()).toBe(before + 1);
    expect(ctx.right.tab.frames[0].vfs.id).toBe('drv-C');
  });
});

describe('a drive that is gone', () => {
  it('moves the panel that showed it to the start drive\'s root, as at start-up, and says it moved it once it shows the root', async () => {
    const { ctx, core, moves } = await panelOnCardA({ [CARD_A]: { DCIM: [file('a.jpg')] }, '8:1 /': { '': [folder('home')] } });
    core.swapCards(null);
    await expect(ctx.left.navigation.reload()).rejects.toMatchObject({ kind: 'noDrive' });
    await vi.waitFor(() => expect([ctx.left.tab.frames[0].vfs.id, ctx.left.tab.frames[0].path, names(ctx)]).toEqual(['drv-C', [], ['home']]));
    expect(moves).toEqual(['drv-C ']);
  });

  it('lists it again in place when it is back within a moment', async () => {
    const { ctx, core, moves } = await panelOnCardA({ [CARD_A]: { DCIM: [file('a.jpg')] }, '8:1 /': { '': [folder('home')] } });
    core.swapCards(null);
    await expect(ctx.left.navigation.reload()).rejects.toMatchObject({ kind: 'noDrive' });
    await new Promise((resolve) => setTimeout(resolve, 100));
    core.swapCards(CARD_A);
    // both the refused reload and the mount table's change list it again; neither takes it elsewhere
    await vi.waitFor(() => expect(moves).toContain('drv-D DCIM'));
    expect(new Set(moves)).toEqual(new Set(['drv-D DCIM']));
    expect([ctx.left.tab.frames[0].path, names(ctx), ctx.left.rowAtCursor()?.name]).toEqual([['DCIM'], ['..', 'a.jpg'], 'a.jpg']);
  });
});

describe('what a refused call names', () => {
  it.each([
    ['a copy between two drives', 'fs_copy', { fd: 'D', fp: ['a'], fm: 'old', fr: 0, fl: 'f1', td: 'd', tp: ['b'], tm: 'other' }, undefined, { mounts: ['old', 'other'], folders: ['f1'] }],
    ['a new archive of sources on the drive', 'dvx_create', { drive: 'C', path: ['x.dvx'], mount: 'c', sources: [{ drive: 'D', path: ['a'], mount: 'old' }] }, undefined, { mounts: ['old'], folders: [] }],
    ['a write piece', 'fs_write', new Uint8Array(1), { 'x-tbrx': encodeURIComponent(JSON.stringify({ drive: 'D', path: ['a'], mount: 'old', root: 0, listed: 'f2', tag: 't' })) }, { mounts: ['old'], folders: ['f2'] }],
  ])('%s', async (_, command, args, headers, named) => {
    setBridge(new FakeBridge({ [command]: () => Promise.reject(coreFailure('driveChanged', { drive: 'D' })) }));
    const heard: [string, NamedPlaces][] = [];
    stop = onDriveChanged((letter, places) => heard.push([letter, places]));
    await expect(callFs(command, args, headers ? { headers } : undefined)).rejects.toMatchObject({ kind: 'driveChanged' });
    expect(heard).toEqual([['D', named]]);
  });
});

describe('a folder that is no longer the one listed', () => {
  it('lists anew the panel that showed it, and leaves the other panel on the same drive as it is', async () => {
    const { ctx, core } = await panelOnCardA({ [CARD_A]: { DCIM: [file('a.jpg')], Music: [file('m.mp3')] } });
    const cardA = ctx.left.tab.frames[0].vfs;
    await ctx.right.navigation.init(cardA, ['Music']);
    ctx.right.change((tab) => void tab.sel.add('m.mp3'));
    const [listed, other] = [ctx.left.tab.listed, ctx.right.tab.listed];
    expect([listed, other]).toEqual([`${CARD_A} DCIM 1`, `${CARD_A} Music 2`]);
    expect(ctx.left.tab.loc.listed).toBe(listed);
    const args = { drive: 'D', path: ['DCIM', 'a.jpg'], mount: CARD_A, root: 1, listed };
    await expect(callFs('fs_remove', args)).rejects.toMatchObject({ kind: 'driveChanged' });
    await vi.waitFor(() => expect(ctx.left.tab.listed).not.toBe(listed));
    expect([ctx.left.tab.frames[0].path, names(ctx)]).toEqual([['DCIM'], ['..', 'a.jpg']]);
    expect([ctx.right.tab.listed, ctx.right.tab.sel.has('m.mp3')]).toEqual([other, true]);
    expect(core.bridge.calls.filter((c) => c.command === 'fs_list' && (c.args as { path: string[] }).path[0] === 'Music')).toHaveLength(1);
  });
});

describe('the drive list\'s own watch', () => {
  it('moves the panel of a drive taken out as soon as the mounts change, and asks nothing at rest', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval'] });
    try {
      const { ctx, core } = await panelOnCardA({ [CARD_A]: { DCIM: [file('a.jpg')] }, '8:1 /': { '': [folder('home')] } });
      const asked = () => core.bridge.calls.filter((c) => c.command !== 'fs_list').length;
      await vi.waitFor(() => expect(core.bridge.calls.filter((c) => c.command === 'fs_mounts_changed')).toHaveLength(2));
      const before = asked();
      await vi.advanceTimersByTimeAsync(60_000);
      expect(asked()).toBe(before);
      expect(ctx.left.tab.frames[0].vfs.id).toBe('drv-D');
      core.swapCards(null);
      await vi.waitFor(() => expect([ctx.left.tab.frames[0].vfs.id, ctx.left.tab.frames[0].path, names(ctx)]).toEqual(['drv-C', [], ['home']]));
    } finally {
      vi.useRealTimers();
    }
  });

  it('asks again a moment after a call that failed on its way, and gives up where the core cannot watch', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout'] });
    try {
      const answers = [coreFailure('coreRefused', { status: 502 }), 7, coreFailure('systemError', { error: 'EOPNOTSUPP' })];
      const bridge = new FakeBridge({
        fs_mounts_changed: () => {
          const answer = answers.shift();
          return answer instanceof Error ? Promise.reject(answer) : answer;
        },
      });
      setBridge(bridge);
      const watched = () => bridge.calls.filter((c) => c.command === 'fs_mounts_changed').map((c) => c.args);
      stop = watchMountTable(async () => {});
      await vi.waitFor(() => expect(watched()).toHaveLength(1));
      await vi.advanceTimersByTimeAsync(999);
      expect(watched()).toHaveLength(1);
      await vi.advanceTimersByTimeAsync(1);
      await vi.waitFor(() => expect(watched()).toEqual([{ seen: null }, { seen: null }, { seen: 7 }]));
      await vi.advanceTimersByTimeAsync(10_000);
      expect(watched()).toHaveLength(3);
    } finally {
      vi.useRealTimers();
    }
  });
});
