// A drive letter that comes to stand for another disk: the page names the drive it listed in every call, and a
// panel whose drive the core refuses as changed lists the letter's new drive; one whose drive is gone goes to the
// start drive's root.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { callFs } from '../src/fs/core_calls';
import { onDriveChanged } from '../src/fs/drive_changes';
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
      return listingReply(entries);
    },
  });
  return { bridge, swapCards: (mount: string | null) => void (onD = mount) };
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
  stop = relistChangedDrives([ctx.left.navigation, ctx.right.navigation]);
  const cardA = await openMount(mountByLetter('D')!);
  await ctx.left.navigation.init(cardA, ['DCIM']);
  return { ctx, core, cardA };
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
    core.swapCards(CARD_D);
    const infos = () => core.bridge.calls.filter((c) => c.command === 'fs_info').length;
    const before = infos();
    await Promise.all([1, 2, 3].map(() => cardA.list(['DCIM']).catch(() => {})));
    await vi.waitFor(() => expect((ctx.left.tab.frames[0].vfs as NativeFs).mount).toBe(CARD_D));
    expect(infos()).toBe(before + 1);
    expect(ctx.right.tab.frames[0].vfs.id).toBe('drv-C');
  });
});

describe('a drive that is gone', () => {
  it('moves the panel that showed it to the start drive\'s root, as at start-up', async () => {
    const { ctx, core } = await panelOnCardA({ [CARD_A]: { DCIM: [file('a.jpg')] }, '8:1 /': { '': [folder('home')] } });
    core.swapCards(null);
    await expect(ctx.left.navigation.reload()).rejects.toMatchObject({ kind: 'noDrive' });
    await vi.waitFor(() => expect([ctx.left.tab.frames[0].vfs.id, ctx.left.tab.frames[0].path, names(ctx)]).toEqual(['drv-C', [], ['home']]));
  });
});

describe('what a refused call names', () => {
  it.each([
    ['a copy between two drives', 'fs_copy', { fd: 'D', fp: ['a'], fm: 'old', td: 'd', tp: ['b'], tm: 'other' }, undefined, ['old', 'other']],
    ['a new archive of sources on the drive', 'dvx_create', { drive: 'C', path: ['x.dvx'], mount: 'c', sources: [{ drive: 'D', path: ['a'], mount: 'old' }] }, undefined, ['old']],
    ['a write piece', 'fs_write', new Uint8Array(1), { 'x-tbrx': encodeURIComponent(JSON.stringify({ drive: 'D', path: ['a'], mount: 'old', tag: 't' })) }, ['old']],
  ])('%s', async (_, command, args, headers, named) => {
    setBridge(new FakeBridge({ [command]: () => Promise.reject(coreFailure('driveChanged', { drive: 'D' })) }));
    const heard: [string, readonly string[]][] = [];
    stop = onDriveChanged((letter, mounts) => heard.push([letter, mounts]));
    await expect(callFs(command, args, headers ? { headers } : undefined)).rejects.toMatchObject({ kind: 'driveChanged' });
    expect(heard).toEqual([['D', named]]);
  });
});
