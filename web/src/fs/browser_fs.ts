// A folder tree reached through File System Access directory handles: the origin-private sandbox or a
// real folder the user attached. Nothing is cached: every call walks the handles again.

import { CancelError } from '../ui/errors';
import { bodyPiece, bodySize, type FileBody } from './file_body';
import { rootEntry, TargetExistsError, type FsEntry, type FsPath, type RenameOptions, type Vfs, type WriteOptions } from './vfs';

const WRITE_PIECE_BYTES = 8 * 1024 * 1024;
const METADATA_BATCH = 64;

// The parts of the handles this module uses that the DOM typings lack.
interface IterableDirectory extends FileSystemDirectoryHandle {
  values(): AsyncIterable<FileSystemHandle>;
}

interface MovableFile extends FileSystemFileHandle {
  move?(target: FileSystemDirectoryHandle, name: string): Promise<void>;
}

export class BrowserFs implements Vfs {
  // the browser refuses such names itself
  readonly noBackslash = true as const;
  constructor(
    readonly id: string,
    readonly label: string,
    private readonly rootHandle: FileSystemDirectoryHandle,
  ) {}

  private async dir(path: FsPath, create = false): Promise<FileSystemDirectoryHandle> {
    let handle = this.rootHandle;
    for (const name of path) handle = await handle.getDirectoryHandle(name, { create });
    return handle;
  }

  async list(path: FsPath): Promise<FsEntry[]> {
    const folder = (await this.dir(path)) as IterableDirectory;
    const folders: FsEntry[] = [];
    const files: FileSystemFileHandle[] = [];
    for await (const handle of folder.values()) {
      if (handle.kind === 'directory') folders.push({ name: handle.name, isDir: true, size: 0, mtime: 0 });
      else files.push(handle as FileSystemFileHandle);
    }
    // Metadata in bounded rounds: a big folder neither serialises nor floods the browser.
    const fileEntries: FsEntry[] = [];
    for (let start = 0; start < files.length; start += METADATA_BATCH) {
      const slice = files.slice(start, start + METADATA_BATCH);
      const results = await Promise.allSettled(slice.map((h) => h.getFile()));
      results.forEach((result, i) => {
        const known = result.status === 'fulfilled';
        fileEntries.push({
          name: slice[i].name,
          isDir: false,
          size: known ? result.value.size : 0,
          mtime: known ? result.value.lastModified : 0,
        });
      });
    }
    return [...folders, ...fileEntries];
  }

  async stat(path: FsPath): Promise<FsEntry | null> {
    if (path.length === 0) return rootEntry();
    const name = path[path.length - 1];
    let parent: FileSystemDirectoryHandle;
    try {
      parent = await this.dir(path.slice(0, -1));
    } catch {
      return null;
    }
    try {
      const file = await (await parent.getFileHandle(name)).getFile();
      return { name, isDir: false, size: file.size, mtime: file.lastModified };
    } catch {
      // not a file: perhaps a folder
    }
    try {
      await parent.getDirectoryHandle(name);
      return { name, isDir: true, size: 0, mtime: 0 };
    } catch {
      return null;
    }
  }

  async read(path: FsPath): Promise<File> {
    const parent = await this.dir(path.slice(0, -1));
    return (await parent.getFileHandle(path[path.length - 1])).getFile();
  }

  // The browser writes into a temporary copy and swaps it in on close; an abort keeps the old content.
  async write(path: FsPath, data: FileBody, options: WriteOptions = {}): Promise<void> {
    const existing = options.noReplace ? await this.stat(path) : null;
    if (existing) throw new TargetExistsError(existing);
    const parent = await this.dir(path.slice(0, -1), true);
    const handle = await parent.getFileHandle(path[path.length - 1], { create: true });
    const stream = await handle.createWritable();
    try {
      const size = bodySize(data);
      for (let position = 0; position < size; position += WRITE_PIECE_BYTES) {
        if (options.cancelled?.()) throw new CancelError();
        const end = Math.min(size, position + WRITE_PIECE_BYTES);
        await stream.write(bodyPiece(data, position, end));
        options.onProgress?.(end - position);
      }
      await stream.close();
    } catch (error) {
      await stream.abort().catch(() => {});
      throw error;
    }
  }

  async mkdir(path: FsPath): Promise<void> {
    await this.dir(path, true);
  }

  async remove(path: FsPath): Promise<void> {
    const parent = await this.dir(path.slice(0, -1));
    await parent.removeEntry(path[path.length - 1], { recursive: true });
  }

  // Files only; anything this cannot do answers false and the caller copies and deletes.
  async rename(from: FsPath, to: FsPath, options: RenameOptions = {}): Promise<boolean> {
    try {
      if (options.noReplace && (await this.stat(to))) return false;
      const source = await this.dir(from.slice(0, -1));
      const target = await this.dir(to.slice(0, -1), true);
      let handle: MovableFile;
      try {
        handle = await source.getFileHandle(from[from.length - 1]);
      } catch {
        return false;
      }
      if (typeof handle.move !== 'function') return false;
      await handle.move(target, to[to.length - 1]);
      return true;
    } catch {
      return false;
    }
  }
}
