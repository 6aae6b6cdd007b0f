// Opening a zip file of a folder as a folder of its own. One zip file is one `ZipFs` for as long as
// something holds it (two panels inside one zip see one state of it); entering it again shows it as it
// is on disk when it changed there meanwhile. The write-back replaces the zip file through the file
// system that holds it and flushes that one too, so that a zip inside a zip writes through to the outer
// one.

import type { FileSink, FsPath, OpenWriteOptions, Vfs } from './vfs';
import { fileStamp, lastName } from './vfs';
import { ZipFs, type ZipHome } from './zip_fs';

const opened = new WeakMap<Vfs, Map<string, WeakRef<ZipFs>>>();
const opening = new WeakMap<Vfs, Map<string, Promise<ZipFs>>>();

function mapOf<T>(maps: WeakMap<Vfs, Map<string, T>>, host: Vfs): Map<string, T> {
  let map = maps.get(host);
  if (!map) maps.set(host, (map = new Map()));
  return map;
}

// `listed`: the identity of the folder the zip lies in, as the panel listed it, which every write back names.
function homeOf(host: Vfs, path: FsPath, listed: string | undefined): ZipHome {
  const inListed = listed === undefined ? {} : { listed };
  return {
    stat: async () => {
      const entry = await host.stat([...path]);
      return entry && !entry.isDir ? fileStamp(entry) : null;
    },
    read: () => host.read([...path]),
    ...(host.readBytes && { readBytes: () => host.readBytes!([...path]) }),
    ...(host.readPiece && { readPiece: (offset: number, length: number) => host.readPiece!([...path], offset, length) }),
    write: async (zip, cancelled) => {
      await host.write([...path], zip, { cancelled, ...inListed });
      await host.flush?.();
    },
    ...(host.openWrite && { openWrite: (options: OpenWriteOptions = {}) => flushedAfter(host, host.openWrite!([...path], { ...options, ...inListed })) }),
  };
}

// A file written as it is made, its file system flushed once it is in place.
function flushedAfter(host: Vfs, file: FileSink): FileSink {
  return {
    ...(file.mtime !== undefined && { mtime: file.mtime }),
    write: (bytes) => file.write(bytes),
    ...(file.keep && { keep: (offset: number, length: number) => file.keep!(offset, length) }),
    close: async () => {
      await file.close();
      await host.flush?.();
    },
    abort: () => file.abort(),
  };
}

export async function openZipFile(host: Vfs, path: FsPath, listed?: string): Promise<ZipFs> {
  const key = path.join('/');
  const zips = mapOf(opened, host);
  const known = zips.get(key)?.deref();
  if (!known) zips.delete(key);
  else {
    await known.refresh();
    return known;
  }
  const pending = mapOf(opening, host);
  let open = pending.get(key);
  if (!open) {
    open = ZipFs.open(`${host.id}:${key}`, lastName(path), homeOf(host, path, listed), { vfs: host, path: [...path] });
    pending.set(key, open);
    open.then((zip) => mapOf(opened, host).set(key, new WeakRef(zip))).finally(() => pending.delete(key)).catch(() => {});
  }
  return open;
}
