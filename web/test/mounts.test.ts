// The drive list in both run modes; browser records live in fake-indexeddb.
import 'fake-indexeddb/auto';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Bridge } from '../src/shell/bridge';
import { FakeBridge } from './support/fake_bridge';

type Mounts = typeof import('../src/fs/mounts');
type Store = typeof import('../src/fs/mount_store');

// Each case gets fresh module state (and so its own bridge); the database is wiped between cases.
async function freshModules(bridge: Bridge | null = null): Promise<{ mounts: Mounts; store: Store }> {
  vi.resetModules();
  (await import('../src/shell/bridge')).setBridge(bridge);
  return { mounts: await import('../src/fs/mounts'), store: await import('../src/fs/mount_store') };
}

function wipeDatabase(): Promise<void> {
  return new Promise((resolve) => {
    const request = indexedDB.deleteDatabase('tolbrenix');
    request.onsuccess = request.onerror = () => resolve();
  });
}

beforeEach(wipeDatabase);

describe('browser mode', () => {
  it('with no stored records holds exactly the sandbox on C', async () => {
    const { mounts } = await freshModules();
    expect(await mounts.initMounts()).toEqual([{ id: 'sandbox', label: 'Sandbox', kind: 'sandbox', letter: 'C' }]);
    expect(mounts.initialMount().id).toBe('sandbox');
    expect(mounts.homeLocation()).toBeNull();
    expect(mounts.mountLabel(mounts.allMounts()[0])).toBe('C: Sandbox');
  });

  it('re-letters colliding records, stores the new letter, and keeps the sorted order', async () => {
    const { mounts, store } = await freshModules();
    await store.saveMountRecord({ id: 'local-B', label: 'B', kind: 'local', letter: 'D' });
    await store.saveMountRecord({ id: 'local-A', label: 'A', kind: 'local', letter: 'D' });
    await store.saveMountRecord({ id: 'other', label: 'O', kind: 'sandbox', letter: 'F' });
    const list = await mounts.initMounts();
    // Ties keep the stored order, which is the store's key order.
    expect(list.map((m) => [m.id, m.letter])).toEqual([
      ['sandbox', 'C'], ['local-A', 'D'], ['local-B', 'E'],
    ]);
    const stored = Object.fromEntries((await store.loadMountRecords()).map((r) => [r.id, r.letter]));
    expect(stored).toEqual({ 'local-A': 'D', 'local-B': 'E', other: 'F' });
    expect(mounts.mountByLetter('e')?.id).toBe('local-B');
  });

  it('forgetting removes an attached folder and its record but never the sandbox', async () => {
    const { mounts, store } = await freshModules();
    await store.saveMountRecord({ id: 'local-W', label: 'W', kind: 'local', letter: 'D' });
    await mounts.initMounts();
    await mounts.forgetMount('local-W');
    await mounts.forgetMount('sandbox');
    expect(mounts.allMounts().map((m) => m.id)).toEqual(['sandbox']);
    expect(await store.loadMountRecords()).toEqual([]);
  });

  it('falls back to a memory sandbox with the warning when private storage is missing', async () => {
    const { mounts } = await freshModules();
    await mounts.initMounts();
    const vfs = await mounts.openMount(mounts.allMounts()[0]);
    expect(vfs.label).toBe('C: Sandbox (memory)');
    expect(mounts.storageWarning()).toBe('Browser storage (OPFS) is unavailable here; using temporary memory storage.');
    expect(await mounts.openMount(mounts.allMounts()[0])).toBe(vfs);
  });
});

describe('desktop', () => {
  const info = {
    platform: 'linux', user: 'ann', sep: '/', version: '2.1.0',
    drives: [{ id: 'C', root: '/', label: '', kind: 'fixed' }, { id: 'D', root: '/media/usb', label: 'USB', kind: 'removable' }],
    home: { drive: 'C', path: ['home', 'ann'] },
  };

  it('mirrors fs_info, finds the home drive, and keeps each drive one object across refreshes', async () => {
    const { mounts } = await freshModules(new FakeBridge({ fs_info: () => info }));
    const list = await mounts.initMounts();
    expect(list[1]).toEqual({ id: 'drv-D', label: 'USB', kind: 'native', letter: 'D', type: 'removable' });
    expect(mounts.homeLocation()).toEqual({ mountId: 'drv-C', path: ['home', 'ann'] });
    const vfs = await mounts.openMount(list[1]);
    expect([vfs.id, vfs.label, vfs.native]).toEqual(['drv-D', 'D:', true]);
    await mounts.refreshMounts();
    expect(await mounts.openMountById('drv-D')).toBe(vfs);
    expect(await mounts.openMountById('drv-Q')).toBeNull();
  });

  it('without the home drive starts on the first drive', async () => {
    const { mounts } = await freshModules(new FakeBridge({ fs_info: () => ({ ...info, home: { drive: 'H', path: [] } }) }));
    await mounts.initMounts();
    expect(mounts.homeLocation()).toBeNull();
    expect(mounts.initialMount().id).toBe('drv-C');
  });
});
