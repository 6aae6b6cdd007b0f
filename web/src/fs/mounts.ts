// The page's drive list. On the desktop it mirrors the core's drives; in a browser it holds the
// private sandbox and the folders the user attached. Each drive's Vfs is made once and kept for the
// life of the page, so "same file system" is an identity test.

import { translateText } from '../ui/translate';
import { BrowserFs } from './browser_fs';
import { getFsInfo, isDesktop, loadFsInfo } from './core_calls';
import { MemoryFs } from './memory_fs';
import { deleteMountRecord, loadMountRecords, saveMountRecord } from './mount_store';
import { NativeFs } from './native_fs';
import type { Vfs } from './vfs';

export type MountKind = 'native' | 'sandbox' | 'local';

export interface Mount {
  id: string;
  label: string;
  kind: MountKind;
  letter: string;
  type?: string;
  // desktop: the identity of the mount on the letter
  mount?: string;
  handle?: FileSystemDirectoryHandle;
}

const SANDBOX_LETTERS = 'CSRQPONM';
const ATTACH_LETTERS = 'DEFGHIJKLMNOPQRSTUVWXYZ';

// The permission calls of File System Access handles, missing from the DOM typings.
interface PermissionHandle {
  queryPermission(options: { mode: 'readwrite' }): Promise<PermissionState>;
  requestPermission(options: { mode: 'readwrite' }): Promise<PermissionState>;
}

interface DirectoryPicker {
  showDirectoryPicker(options: { mode: 'readwrite'; id: string }): Promise<FileSystemDirectoryHandle>;
}

let mounts: Mount[] = [];
const opened = new Map<string, Vfs>();
let warning = '';

function freeLetter(letters: string): string {
  return [...letters].find((l) => !mounts.some((m) => m.letter === l)) ?? '';
}

function mountsFromFsInfo(): Mount[] {
  return (getFsInfo()?.drives ?? []).map((d) => ({ id: 'drv-' + d.id, label: d.label, kind: 'native', letter: d.id, type: d.kind, mount: d.mount }));
}

export async function initMounts(): Promise<Mount[]> {
  mounts = [];
  if (isDesktop()) {
    await loadFsInfo();
    mounts = mountsFromFsInfo();
    return mounts;
  }
  mounts.push({ id: 'sandbox', label: 'Sandbox', kind: 'sandbox', letter: freeLetter(SANDBOX_LETTERS) });
  const collator = new Intl.Collator();
  const records = (await loadMountRecords()).sort((a, b) => collator.compare(a.letter || '~', b.letter || '~'));
  for (const record of records) {
    if (record.kind !== 'local') continue;
    const mount: Mount = { id: record.id, label: record.label, kind: 'local', letter: record.letter, handle: record.handle };
    if (!mount.letter || mounts.some((m) => m.letter === mount.letter)) {
      mount.letter = freeLetter(ATTACH_LETTERS);
      await saveMountRecord(mount);
    }
    mounts.push(mount);
  }
  return mounts;
}

export async function refreshMounts(): Promise<Mount[]> {
  if (!isDesktop()) return mounts;
  await loadFsInfo();
  mounts = mountsFromFsInfo();
  return mounts;
}

export function allMounts(): Mount[] {
  return mounts;
}

export function mountByLetter(letter: string): Mount | undefined {
  const wanted = letter.toUpperCase();
  return mounts.find((m) => m.letter === wanted);
}

export function mountLabel(mount: Mount): string {
  return mount.letter + ':' + (mount.label ? ' ' + mount.label : '');
}

export function homeLocation(): { mountId: string; path: string[] } | null {
  const home = getFsInfo()?.home;
  if (!home) return null;
  const mountId = 'drv-' + home.drive;
  return mounts.some((m) => m.id === mountId) ? { mountId, path: home.path } : null;
}

export function initialMount(): Mount {
  const home = homeLocation();
  return mounts.find((m) => m.id === home?.mountId) ?? mounts.find((m) => m.kind === 'sandbox') ?? mounts[0];
}

export function canAttachFolders(): boolean {
  return !isDesktop() && typeof (window as unknown as Partial<DirectoryPicker>).showDirectoryPicker === 'function';
}

export async function attachFolder(): Promise<Mount | null> {
  let handle: FileSystemDirectoryHandle;
  try {
    handle = await (window as unknown as DirectoryPicker).showDirectoryPicker({ mode: 'readwrite', id: 'tolbrenix' });
  } catch (error) {
    if (error instanceof Error && error.name === 'AbortError') return null;
    throw error;
  }
  for (const mount of mounts) {
    if (mount.handle && (await mount.handle.isSameEntry(handle))) return mount;
  }
  let id = 'local-' + handle.name;
  while (mounts.some((m) => m.id === id)) id += '+';
  const mount: Mount = { id, label: handle.name, kind: 'local', letter: freeLetter(ATTACH_LETTERS), handle };
  mounts.push(mount);
  await saveMountRecord(mount);
  return mount;
}

export async function forgetMount(id: string): Promise<void> {
  if (id !== 'sandbox') mounts = mounts.filter((m) => m.id !== id);
  opened.delete(id);
  await deleteMountRecord(id);
}

async function openSandbox(mount: Mount): Promise<Vfs> {
  try {
    const root = await navigator.storage.getDirectory();
    const vfs = new BrowserFs(mount.id, mountLabel(mount), root, true);
    await vfs.list([]);
    await vfs.removeLeftovers().catch(() => {});
    return vfs;
  } catch {
    warning = translateText('Browser storage (OPFS) is unavailable here; using temporary memory storage.');
    return new MemoryFs(mount.id, mountLabel(mount) + ' (memory)');
  }
}

async function openLocal(mount: Mount): Promise<Vfs> {
  const handle = mount.handle as (FileSystemDirectoryHandle & PermissionHandle) | undefined;
  if (!handle) throw new Error(translateText('Permission to the folder was denied.'));
  let state = await handle.queryPermission({ mode: 'readwrite' });
  if (state !== 'granted') state = await handle.requestPermission({ mode: 'readwrite' });
  if (state !== 'granted') throw new Error(translateText('Permission to the folder was denied.'));
  return new BrowserFs(mount.id, mountLabel(mount), handle);
}

// A desktop drive's Vfs stays the same object while the letter names the same mount; another mount on the
// letter gets a Vfs of its own, and the old one keeps naming the drive that was there.
function stillListed(vfs: Vfs, mount: Mount): boolean {
  return !(vfs instanceof NativeFs) || vfs.mount === mount.mount;
}

export async function openMount(mount: Mount): Promise<Vfs> {
  const cached = opened.get(mount.id);
  if (cached && stillListed(cached, mount)) return cached;
  let vfs: Vfs;
  if (mount.kind === 'native') vfs = new NativeFs(mount.id, mount.letter + ':', mount.letter, mount.mount);
  else if (mount.kind === 'sandbox') vfs = await openSandbox(mount);
  else vfs = await openLocal(mount);
  opened.set(mount.id, vfs);
  return vfs;
}

export async function openMountById(id: string, ask = false): Promise<Vfs | null> {
  const mount = mounts.find((m) => m.id === id);
  if (!mount) return null;
  try {
    if (mount.kind === 'local' && !ask) {
      const state = await (mount.handle as unknown as PermissionHandle | undefined)?.queryPermission({ mode: 'readwrite' });
      if (state !== 'granted') return null;
    }
    return await openMount(mount);
  } catch {
    return null;
  }
}

export function storageWarning(): string {
  return warning;
}
