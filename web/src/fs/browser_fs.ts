// A folder tree reached through File System Access directory handles: the origin-private sandbox or a
// real folder the user attached. Nothing is cached: every call walks the handles again. A new file appears
// only once it is whole (browser_files.ts).

import { coreFailure } from '../shell/core_failure';
import { dropSwapFile, fileIn, fileOfSwap, isSwapName, removeLeftWrites, swapFilesAmong, writeFailure, writeInto, writeNewFile, WRITING_FOLDER, type IterableDirectory, type MovableFile } from './browser_files';
import type { FileBody } from './file_body';
import { whileWriting } from './page_locks';
import { rootEntry, TargetExistsError, type FsEntry, type FsPath, type RemoveOptions, type RenameOptions, type Vfs, type WriteOptions } from './vfs';

const METADATA_BATCH = 64;

export class BrowserFs implements Vfs {
  // the browser refuses such names itself
  readonly noBackslash = true as const;
  // `privateStorage`: the root is the origin's private storage, which only the pages of this origin write: there
  // new files grow under temporary names, and the browser's swap files are hidden and cleaned up.
  constructor(
    readonly id: string,
    readonly label: string,
    private readonly rootHandle: FileSystemDirectoryHandle,
    private readonly privateStorage = false,
  ) {}

  private async dir(path: FsPath, create = false): Promise<FileSystemDirectoryHandle> {
    let handle = this.rootHandle;
    for (const name of path) handle = await handle.getDirectoryHandle(name, { create });
    return handle;
  }

  // Whether `path` is the private storage's writing folder or lies in it: hidden, and never made or written by
  // the user's files (browser_files.ts).
  private inWritingFolder(path: FsPath): boolean {
    return this.privateStorage && path[0] === WRITING_FOLDER;
  }

  // Refuses to make or write what would land in the writing folder.
  private refuseWritingFolder(path: FsPath): void {
    if (this.inWritingFolder(path)) throw coreFailure('reservedFolder', { name: WRITING_FOLDER });
  }

  // The name by which writes of the file at `path` are known to every page of the origin.
  private fileKey(path: FsPath): string {
    return `${this.id}:${path.join('/')}`;
  }

  // What a closed page left half written; once, when the storage is opened.
  removeLeftovers(): Promise<void> {
    return this.privateStorage ? removeLeftWrites(this.rootHandle) : Promise.resolve();
  }

  async list(path: FsPath): Promise<FsEntry[]> {
    const folder = (await this.dir(path)) as IterableDirectory;
    const folders: FsEntry[] = [];
    let files: FileSystemFileHandle[] = [];
    for await (const handle of folder.values()) {
      if (handle.kind === 'directory') {
        if (!this.inWritingFolder([...path, handle.name])) folders.push({ name: handle.name, isDir: true, size: 0, mtime: 0 });
      } else files.push(handle as FileSystemFileHandle);
    }
    if (this.privateStorage) {
      const swaps = swapFilesAmong(files);
      files = files.filter((file) => !swaps.includes(file));
      for (const swap of swaps) void dropSwapFile(folder, swap.name, this.fileKey([...path, fileOfSwap(swap.name)]));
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
    if (this.inWritingFolder(path)) return null;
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

  // An existing file is written through the browser's swap file, which keeps its old content until the new one
  // is whole; a new one takes its name only once it is whole.
  async write(path: FsPath, data: FileBody, options: WriteOptions = {}): Promise<void> {
    const name = path[path.length - 1];
    // the private storage's swap files are the browser's: a file of such a name would pass for one
    if (this.privateStorage && isSwapName(name)) throw coreFailure('reservedName', { name });
    this.refuseWritingFolder(path);
    const taken = async () => {
      const existing = options.noReplace ? await this.stat(path) : null;
      if (existing) throw new TargetExistsError(existing);
    };
    await taken();
    const parent = await this.dir(path.slice(0, -1), true);
    try {
      const present = await fileIn(parent, name);
      if (present) await whileWriting(this.fileKey(path), () => writeInto(present, data, options));
      else await writeNewFile(parent, name, data, options, this.privateStorage ? this.rootHandle : null, taken);
    } catch (error) {
      throw writeFailure(error);
    }
  }

  async mkdir(path: FsPath): Promise<void> {
    this.refuseWritingFolder(path);
    await this.dir(path, true);
  }

  async remove(path: FsPath, options: RemoveOptions = {}): Promise<void> {
    const parent = await this.dir(path.slice(0, -1));
    const name = path[path.length - 1];
    if (!options.emptyFolder) return parent.removeEntry(name, { recursive: true });
    await parent.getDirectoryHandle(name).catch(() => {
      throw coreFailure('notFound');
    });
    await parent.removeEntry(name).catch((error: unknown) => {
      throw error instanceof DOMException && error.name === 'InvalidModificationError' ? coreFailure('notEmpty') : error;
    });
  }

  // Files only; anything this cannot do answers false and the caller copies and deletes.
  async rename(from: FsPath, to: FsPath, options: RenameOptions = {}): Promise<boolean> {
    try {
      if ((this.privateStorage && isSwapName(to[to.length - 1])) || this.inWritingFolder(to)) return false;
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
